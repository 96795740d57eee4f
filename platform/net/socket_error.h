#pragma once
// Socket error codes in the classic numbering the programs print and test
// (10004 interrupted, 10060 timed out, 10061 refused, ...), with the names
// that go with them, and the thread's last socket error.
#include <string>

namespace plat {

namespace sockerr {
constexpr int Intr = 10004;
constexpr int BadF = 10009;
constexpr int Acces = 10013;
constexpr int Fault = 10014;
constexpr int Inval = 10022;
constexpr int MFile = 10024;
constexpr int WouldBlock = 10035;
constexpr int InProgress = 10036;
constexpr int Already = 10037;
constexpr int NotSock = 10038;
constexpr int DestAddrReq = 10039;
constexpr int MsgSize = 10040;
constexpr int ProtoType = 10041;
constexpr int NoProtoOpt = 10042;
constexpr int ProtoNoSupport = 10043;
constexpr int SockTNoSupport = 10044;
constexpr int OpNotSupp = 10045;
constexpr int PfNoSupport = 10046;
constexpr int AfNoSupport = 10047;
constexpr int AddrInUse = 10048;
constexpr int AddrNotAvail = 10049;
constexpr int NetDown = 10050;
constexpr int NetUnreach = 10051;
constexpr int NetReset = 10052;
constexpr int ConnAborted = 10053;
constexpr int ConnReset = 10054;
constexpr int NoBufs = 10055;
constexpr int IsConn = 10056;
constexpr int NotConn = 10057;
constexpr int Shutdown = 10058;
constexpr int TooManyRefs = 10059;
constexpr int TimedOut = 10060;
constexpr int ConnRefused = 10061;
constexpr int Loop = 10062;
constexpr int NameTooLong = 10063;
constexpr int HostDown = 10064;
constexpr int HostUnreach = 10065;
constexpr int NotEmpty = 10066;
constexpr int ProcLim = 10067;
constexpr int Users = 10068;
constexpr int DQuot = 10069;
constexpr int Stale = 10070;
constexpr int Remote = 10071;
constexpr int SysNotReady = 10091;
constexpr int VerNotSupported = 10092;
constexpr int NotInitialised = 10093;
constexpr int Discon = 10101;
// Name resolution (these have no name in the table: they print "UNKNOWN").
constexpr int HostNotFound = 11001;
constexpr int TryAgain = 11002;
constexpr int NoRecovery = 11003;
constexpr int NoData = 11004;
// A system error with no classic equivalent is reported as this base plus errno.
constexpr int UnmappedBase = 20000;
}  // namespace sockerr

// The symbolic name of a code ("WSAECONNREFUSED"), "UNKNOWN" for codes
// outside the table. 0 names the thread's last socket error.
const char* socketErrorName(int code);

// The classic code for a system errno value and for a getaddrinfo result.
int socketErrorFromErrno(int err);
int socketErrorFromResolver(int gaiResult, int err);

// The last error that a socket operation of this thread reported (0 = none).
int lastSocketError();
void setLastSocketError(int code);

}  // namespace plat
