/*
 * Checks that ClassifyOpenError sorts errno values into no permission, in use, missing or other,
 * with several values sharing one reason.
 */
#include "serial/open_error.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

TEST(OpenError, EachErrnoMeansOneThingToTheUser) {
  using serial::OpenFailure;
  const std::pair<int, OpenFailure> cases[] = {
      {EACCES, OpenFailure::kNoPermission}, {EPERM, OpenFailure::kNoPermission}, {EBUSY, OpenFailure::kInUse},
      {EWOULDBLOCK, OpenFailure::kInUse},   {ENOENT, OpenFailure::kMissing},     {ENXIO, OpenFailure::kMissing},
      {ENODEV, OpenFailure::kMissing},      {EIO, OpenFailure::kOther},
  };
  // The streamed errno identifies the failing pair.
  for (const auto& [error, failure] : cases) EXPECT_EQ(serial::ClassifyOpenError(error), failure) << error;
}

}  // namespace
