/*
 * Translates system errno values and getaddrinfo results into the classic socket codes, and turns
 * those codes into printable names. The two translators are pure switches that return a code
 * without recording it; a caller that wants it remembered passes it to setLastSocketError. The
 * remembered code is per thread, and socketErrorName falls back to it when asked about 0.
 */
#include "platform/net/socket_error.h"

#include <netdb.h>

#include <cerrno>

namespace plat {
namespace {

// Starts at 0 in each thread and changes only through setLastSocketError, so an error stays
// readable until that thread stores another code or 0.
thread_local int t_lastError = 0;

struct NamedCode {
    int code;
    const char* name;
};

// Searched by code, so the order of rows carries no meaning. A few rows, such as ProcLim and
// Discon, have no errno that maps to them below; they serve callers that pass such a code
// directly. A code added to the header prints as "UNKNOWN" until it gets a row here.
constexpr NamedCode kNames[] = {
    {sockerr::Intr, "WSAEINTR"},
    {sockerr::BadF, "WSAEBADF"},
    {sockerr::Acces, "WSAEACCES"},
    {sockerr::Fault, "WSAEFAULT"},
    {sockerr::Inval, "WSAEINVAL"},
    {sockerr::MFile, "WSAEMFILE"},
    {sockerr::WouldBlock, "WSAEWOULDBLOCK"},
    {sockerr::InProgress, "WSAEINPROGRESS"},
    {sockerr::Already, "WSAEALREADY"},
    {sockerr::NotSock, "WSAENOTSOCK"},
    {sockerr::DestAddrReq, "WSAEDESTADDRREQ"},
    {sockerr::MsgSize, "WSAEMSGSIZE"},
    {sockerr::ProtoType, "WSAEPROTOTYPE"},
    {sockerr::NoProtoOpt, "WSAENOPROTOOPT"},
    {sockerr::ProtoNoSupport, "WSAEPROTONOSUPPORT"},
    {sockerr::SockTNoSupport, "WSAESOCKTNOSUPPORT"},
    {sockerr::OpNotSupp, "WSAEOPNOTSUPP"},
    {sockerr::PfNoSupport, "WSAEPFNOSUPPORT"},
    {sockerr::AfNoSupport, "WSAEAFNOSUPPORT"},
    {sockerr::AddrInUse, "WSAEADDRINUSE"},
    {sockerr::AddrNotAvail, "WSAEADDRNOTAVAIL"},
    {sockerr::NetDown, "WSAENETDOWN"},
    {sockerr::NetUnreach, "WSAENETUNREACH"},
    {sockerr::NetReset, "WSAENETRESET"},
    {sockerr::ConnAborted, "WSAECONNABORTED"},
    {sockerr::ConnReset, "WSAECONNRESET"},
    {sockerr::NoBufs, "WSAENOBUFS"},
    {sockerr::IsConn, "WSAEISCONN"},
    {sockerr::NotConn, "WSAENOTCONN"},
    {sockerr::Shutdown, "WSAESHUTDOWN"},
    {sockerr::TooManyRefs, "WSAETOOMANYREFS"},
    {sockerr::TimedOut, "WSAETIMEDOUT"},
    {sockerr::ConnRefused, "WSAECONNREFUSED"},
    {sockerr::Loop, "WSAELOOP"},
    {sockerr::NameTooLong, "WSAENAMETOOLONG"},
    {sockerr::HostDown, "WSAEHOSTDOWN"},
    {sockerr::HostUnreach, "WSAEHOSTUNREACH"},
    {sockerr::NotEmpty, "WSAENOTEMPTY"},
    {sockerr::ProcLim, "WSAEPROCLIM"},
    {sockerr::Users, "WSAEUSERS"},
    {sockerr::DQuot, "WSAEDQUOT"},
    {sockerr::Stale, "WSAESTALE"},
    {sockerr::Remote, "WSAEREMOTE"},
    {sockerr::SysNotReady, "WSASYSNOTREADY"},
    {sockerr::VerNotSupported, "WSAVERNOTSUPPORTED"},
    {sockerr::NotInitialised, "WSANOTINITIALISED"},
    {sockerr::Discon, "WSAEDISCON"},
};

}  // namespace

// The result points to a string literal, so it stays valid for the whole run and must not be
// freed.
const char* socketErrorName(int code) {
    // After setLastSocketError(10061), a call with 0 looks up 10061 and gives "WSAECONNREFUSED".
    // If the stored code is 0 too, no row matches and the result is "UNKNOWN".
    if (code == 0) code = t_lastError;
    for (const auto& n : kNames) {
        if (n.code == code) return n.name;
    }
    return "UNKNOWN";
}

// Several errno values share one result, so the original errno can't be recovered from a mapped
// code.
int socketErrorFromErrno(int err) {
    switch (err) {
        case 0: return 0;
        case EINTR: return sockerr::Intr;
        case EBADF: return sockerr::BadF;
        case EACCES:
        case EPERM: return sockerr::Acces;
        case EFAULT: return sockerr::Fault;
        case EINVAL: return sockerr::Inval;
        // The per-process and the system-wide descriptor limits both end up as MFile.
        case EMFILE:
        case ENFILE: return sockerr::MFile;
        // On Linux EWOULDBLOCK has the same value as EAGAIN, so this case covers both; a separate
        // label for it would be a duplicate and not compile.
        case EAGAIN: return sockerr::WouldBlock;
        case EINPROGRESS: return sockerr::InProgress;
        case EALREADY: return sockerr::Already;
        case ENOTSOCK: return sockerr::NotSock;
        case EDESTADDRREQ: return sockerr::DestAddrReq;
        case EMSGSIZE: return sockerr::MsgSize;
        case EPROTOTYPE: return sockerr::ProtoType;
        case ENOPROTOOPT: return sockerr::NoProtoOpt;
        case EPROTONOSUPPORT: return sockerr::ProtoNoSupport;
        case ESOCKTNOSUPPORT: return sockerr::SockTNoSupport;
        case EOPNOTSUPP: return sockerr::OpNotSupp;
        case EPFNOSUPPORT: return sockerr::PfNoSupport;
        case EAFNOSUPPORT: return sockerr::AfNoSupport;
        case EADDRINUSE: return sockerr::AddrInUse;
        case EADDRNOTAVAIL: return sockerr::AddrNotAvail;
        case ENETDOWN: return sockerr::NetDown;
        case ENETUNREACH: return sockerr::NetUnreach;
        case ENETRESET: return sockerr::NetReset;
        case ECONNABORTED: return sockerr::ConnAborted;
        // Writing to a connection the peer has gone from.
        case EPIPE:
        case ECONNRESET: return sockerr::ConnReset;
        // Lack of kernel buffers and lack of memory are reported alike.
        case ENOBUFS:
        case ENOMEM: return sockerr::NoBufs;
        case EISCONN: return sockerr::IsConn;
        case ENOTCONN: return sockerr::NotConn;
        case ESHUTDOWN: return sockerr::Shutdown;
        case ETOOMANYREFS: return sockerr::TooManyRefs;
        case ETIMEDOUT: return sockerr::TimedOut;
        case ECONNREFUSED: return sockerr::ConnRefused;
        case ELOOP: return sockerr::Loop;
        case ENAMETOOLONG: return sockerr::NameTooLong;
        case EHOSTDOWN: return sockerr::HostDown;
        case EHOSTUNREACH: return sockerr::HostUnreach;
        case ENOTEMPTY: return sockerr::NotEmpty;
        case EUSERS: return sockerr::Users;
        case EDQUOT: return sockerr::DQuot;
        case ESTALE: return sockerr::Stale;
        case EREMOTE: return sockerr::Remote;
        // Keeps the errno recoverable by subtracting the base: ENOENT, which is 2 on Linux,
        // becomes 20002. The base lies above the classic and resolver codes, so the ranges don't
        // collide, and socketErrorName gives "UNKNOWN" for these.
        default: return sockerr::UnmappedBase + err;
    }
}

// Takes getaddrinfo's return value, which is not an errno; err matters only for EAI_SYSTEM.
int socketErrorFromResolver(int gaiResult, int err) {
    switch (gaiResult) {
        case 0: return 0;
        case EAI_NONAME: return sockerr::HostNotFound;
        case EAI_AGAIN: return sockerr::TryAgain;
        // The name is known but has no address of the requested kind, unlike HostNotFound above.
        case EAI_NODATA:
        case EAI_ADDRFAMILY: return sockerr::NoData;
        case EAI_FAMILY: return sockerr::AfNoSupport;
        case EAI_MEMORY: return sockerr::NoBufs;
        case EAI_SERVICE:
        case EAI_SOCKTYPE:
        case EAI_BADFLAGS: return sockerr::Inval;
        // The resolver left the real cause in errno, so the caller must save it before another
        // call overwrites it.
        case EAI_SYSTEM: return socketErrorFromErrno(err);
        // Remaining results, EAI_FAIL among them, count as permanent failures, in contrast to
        // TryAgain.
        default: return sockerr::NoRecovery;
    }
}

int lastSocketError() { return t_lastError; }

void setLastSocketError(int code) { t_lastError = code; }

}  // namespace plat
