/*
 * Numbers the controls of the network page, with 40xx for the MAC address and management port,
 * 41xx for IP and DNS and 42xx for web monitoring. The Ethernet frame is the exception: its id
 * 4101 belongs to the IP run, yet it surrounds the 40xx controls too. Several ids are related by
 * arithmetic, so renumbering one can break its neighbours.
 */
#pragma once
// Control ids of the network settings page (dialog 1804).

inline constexpr int IDC_PAGENETWORK_HEADER = 1904;

// Ethernet half.
inline constexpr int IDC_SYSETH_FRAME = 4101;
inline constexpr int IDC_SYSETH_STATIC_CTRL = 4002;
inline constexpr int IDC_SYSETH_STATIC_MAC = 4003;
// The index i counts from 0 to 5, so the last byte is 4004 + 5 = 4009. The six ids have to stay
// consecutive and in this order.
inline constexpr int IDC_SYSETH_EDIT_MAC1 = 4004;  // MAC byte i is IDC_SYSETH_EDIT_MAC1 + i
inline constexpr int IDC_SYSETH_EDIT_MAC2 = 4005;
inline constexpr int IDC_SYSETH_EDIT_MAC3 = 4006;
inline constexpr int IDC_SYSETH_EDIT_MAC4 = 4007;
inline constexpr int IDC_SYSETH_EDIT_MAC5 = 4008;
inline constexpr int IDC_SYSETH_EDIT_MAC6 = 4009;
inline constexpr int IDC_SYSETH_STATIC_CTRLPORT = 4010;
inline constexpr int IDC_SYSETH_EDIT_CTRLPORT = 4011;
inline constexpr int IDC_SYSETH_SPIN_CTRLPORT = 4012;

inline constexpr int IDC_IPCONF_STATIC_NETWORK = 4102;
// The digit at the end of the name is the setting's value, 0 for fixed and 1 for automatic, and
// the ids ascend with it. The page lists the automatic button first, so id order and screen order
// differ.
inline constexpr int IDC_IPCONF_RADIO_DHCP0 = 4103;  // fixed IP
inline constexpr int IDC_IPCONF_RADIO_DHCP1 = 4104;  // automatic IP
inline constexpr int IDC_IPCONF_GROUP_IP = 4105;
inline constexpr int IDC_IPCONF_STATIC_IPADDR = 4106;
inline constexpr int IDC_IPCONF_IPADDR = 4107;
inline constexpr int IDC_IPCONF_STATIC_SUBNET = 4108;
inline constexpr int IDC_IPCONF_SUBNET = 4109;
inline constexpr int IDC_IPCONF_STATIC_GATEWAY = 4110;
inline constexpr int IDC_IPCONF_GATEWAY = 4111;
inline constexpr int IDC_IPCONF_RADIO_AUTODNS0 = 4112;  // fixed DNS
inline constexpr int IDC_IPCONF_RADIO_AUTODNS1 = 4113;  // automatic DNS
inline constexpr int IDC_IPCONF_GROUP_DNS = 4114;
inline constexpr int IDC_IPCONF_STATIC_DNS1 = 4115;
inline constexpr int IDC_IPCONF_DNS1 = 4116;
inline constexpr int IDC_IPCONF_STATIC_DNS2 = 4117;
inline constexpr int IDC_IPCONF_DNS2 = 4118;
inline constexpr int IDC_IPCONF_BUTTON_OK = 4119;
inline constexpr int IDC_IPCONF_BUTTON_CANCEL = 4120;

// Web monitoring half.
inline constexpr int IDC_WEBMAN_FRAME = 4201;
inline constexpr int IDC_WEBMAN_STATIC_SETTING = 4202;
inline constexpr int IDC_WEBMAN_CHECK_ENABLE = 4203;
inline constexpr int IDC_WEBMAN_GROUP_SERVER = 4204;
inline constexpr int IDC_WEBMAN_STATIC_HOST = 4205;
inline constexpr int IDC_WEBMAN_EDIT_HOST = 4206;
inline constexpr int IDC_WEBMAN_STATIC_URL = 4207;
inline constexpr int IDC_WEBMAN_EDIT_URL = 4208;
inline constexpr int IDC_WEBMAN_STATIC_INDEX = 4209;
inline constexpr int IDC_WEBMAN_EDIT_INDEX = 4210;
// Placed beside the host edit, while the next picture stands beside the web page path edit. Both
// start with the grey bitmap.
inline constexpr int IDC_WEBMAN_PICTURE_STATUS = 4211;
inline constexpr int IDC_WEBMAN_PICTURE_URL = 4212;
inline constexpr int IDC_WEBMAN_BUTTON_OK = 4213;
inline constexpr int IDC_WEBMAN_BUTTON_CANCEL = 4214;
