#pragma once
// One UDP socket that talks to one IPv4 target. The object is its own receive buffer:
// a receive thread, started by the first successful Send, appends every datagram from
// the target and calls the hooks below on that thread.
#include <netinet/in.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "network/safe_buffer.h"

namespace network {

// The wrapper's own error codes. They keep the Windows Sockets numbers the controller
// tools have always reported, so a logged code means the same thing everywhere.
// A failed system call leaves its errno instead (always below 10000).
enum SockError : int {
  kSockOk = 0,
  kSockAlreadyCreated = 10013,  // CreateSocket while a socket exists
  kSockInvalidArgument = 10022, // port outside 0..65535, or an unusable host text
  kSockNoSocket = 10038,        // SetTarget without a socket
  kSockNotReady = 10057,        // Send before a target is set
  kSockNothingToSend = 10014,   // Send without bytes
  kSockHostNotFound = 11001,    // the host name does not resolve
  kSockTryAgain = 11002,        // the resolver could not answer for now
};

enum class SockState : int {
  kNoSocket = 0,
  kClosing = 1,
  kCreated = 2,    // socket exists, no target (or receiving failed)
  kTargetSet = 3,  // ready to send
};

// Whether a datagram from sender is taken: from anyone while the target is the
// broadcast address, otherwise only from the target's own address and port.
bool SenderAccepted(const sockaddr_in& target, const sockaddr_in& sender);

class CWinSockWrapper : public CSafeBuffer {
 public:
  static constexpr std::size_t kReceiveSize = 2048;  // largest datagram taken

  CWinSockWrapper();
  // A derived class that overrides the hooks must call Close in its own destructor,
  // so that no hook runs on a half-destroyed object.
  ~CWinSockWrapper() override;

  bool CreateSocket();
  // host: dotted IPv4 address or a name; port: 0..65535.
  bool SetTarget(const std::string& host, long port);
  // Bytes sent; -1 on error (see LastError); 0 while the socket is not ready to send.
  int Send(const void* bytes, int n);
  // Ends the receive thread (joined unless called from it) and closes the socket.
  // Safe on a wrapper without a socket. The hooks must not wait for the thread that
  // calls Close, or Close would wait for them.
  void Close();

  SockState GetState() const { return state_.load(); }
  bool IsSendReady() const { return send_ready_.load(); }
  bool IsReceiving() const { return run_flag_.load() != kRunNone; }
  int LastError() const { return last_error_.load(); }
  sockaddr_in TargetAddress() const;
  sockaddr_in SenderAddress() const;  // source of the last datagram taken
  int NativeHandle() const;           // -1 without a socket

 protected:
  // Called on the receive thread after new bytes were appended to the buffer. The
  // receive thread is the buffer's only writer, so the hook may read Front in place.
  virtual void OnReceive() {}
  // Called on the receive thread with each accepted datagram before it is buffered;
  // true means it has been dealt with and is not buffered.
  virtual bool OnRecvData(const std::uint8_t* /*bytes*/, std::size_t /*n*/) { return false; }
  // Called on the receive thread when receiving failed while the socket still existed.
  virtual void OnClosed(bool /*error*/) {}

 private:
  enum RunFlag : int { kRunNone = 0, kRunEnding = 1, kRunRunning = 2 };

  void ReceiveLoop(int sock, int wake);
  // Returns 0 when told to stop, or the errno that ended receiving.
  int ReceiveUntilStopped(int sock, int wake, std::vector<std::uint8_t>& datagram);
  void JoinFinishedReceiver();

  mutable std::mutex lock_;  // socket, wake handle, target, sender, thread
  int socket_ = -1;
  int wake_ = -1;  // eventfd that tells the receive thread to end
  sockaddr_in target_{};
  sockaddr_in sender_{};
  std::thread receiver_;
  bool restart_ = false;  // Send came while the receive thread was ending

  std::atomic<SockState> state_{SockState::kNoSocket};
  std::atomic<bool> send_ready_{false};
  std::atomic<int> run_flag_{kRunNone};
  std::atomic<int> last_error_{kSockOk};
};

}  // namespace network
