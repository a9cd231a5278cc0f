#pragma once
// RFC 6455 framing as pure functions over bytes: reading a frame header (need more / header /
// violation), writing a client frame, and masking. No sockets and no connection state here.

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

enum class KWOpcode : uint8_t {
    Continuation = 0x0,
    Text = 0x1,
    Binary = 0x2,
    Close = 0x8,
    Ping = 0x9,
    Pong = 0xA,
};

// Close status codes the client uses (RFC 6455 section 7.4.1).
enum KWStatusCode : int {
    KWStatusCodeNormal = 1000,
    KWStatusCodeGoingAway = 1001,
    KWStatusCodeProtocolError = 1002,
    KWStatusCodeNoStatusReceived = 1005,
    KWStatusCodeInvalidUTF8 = 1007,
    KWStatusCodeMessageTooBig = 1009,
};

// The largest message (one frame, or the frames of one fragmented message together) the client
// accepts from a peer, in bytes. A longer announcement is answered with close 1009 before any
// of its payload is stored.
inline constexpr uint64_t kKWMaximumMessageSize = 32ull * 1024 * 1024;

// The longest frame header: two bytes, an 8-byte length and a 4-byte masking key.
inline constexpr size_t kKWMaximumFrameHeaderLength = 14;

// Reasons sent in the close frame that answers a violation.
inline constexpr char kKWReasonRSV[] = "Server used RSV bits";
inline constexpr char kKWReasonNewDataFrameInMessage[]
    = "all data frames after the initial data frame must have opcode 0";
inline constexpr char kKWReasonNothingToContinue[] = "cannot continue a message";
inline constexpr char kKWReasonMaskedFrame[] = "Client must receive unmasked data";
inline constexpr char kKWReasonFragmentedControl[] = "Fragmented control frames not allowed";
inline constexpr char kKWReasonControlTooLarge[]
    = "Control frames cannot have payloads larger than 126 bytes";
inline constexpr char kKWReasonUnknownOpcode[] = "Unknown opcode %1";
inline constexpr char kKWReasonMessageTooBig[] = "Message too big";
inline constexpr char kKWReasonInvalidUTF8Partial[] = "Text frames must be valid UTF-8";
inline constexpr char kKWReasonInvalidUTF8Message[] = "Text frames must be valid UTF-8.";
inline constexpr char kKWReasonCloseTooShort[] = "Payload for close must be larger than 2 bytes";
inline constexpr char kKWReasonBadCloseCode[] = "Cannot have close code of %1";
inline constexpr char kKWReasonCloseReasonUTF8[] = "Close reason MUST be valid UTF-8";

struct KWFrameHeader {
    bool fin = false;
    KWOpcode opcode = KWOpcode::Continuation;
    bool masked = false;
    uint64_t payloadLength = 0;
    uint8_t maskKey[4] = { 0, 0, 0, 0 };

    bool isControl() const { return uint8_t(opcode) >= 0x8; }
};

struct KWFrameParseResult {
    enum class Status { NeedMore, Header, Violation };
    Status status = Status::NeedMore;
    KWFrameHeader header;
    // Bytes the header occupies (Header), or the bytes to drop with the violation.
    size_t headerLength = 0;
    int closeCode = 0; // Violation: the close code to answer with
    QString reason; // Violation: the close reason
};

// What the reader knows when a header starts.
struct KWFrameContext {
    // Opcode of the fragmented message in progress; Continuation between messages.
    KWOpcode messageOpcode = KWOpcode::Continuation;
    // Bytes of that message stored so far.
    uint64_t messageLength = 0;
    uint64_t maximumMessageSize = kKWMaximumMessageSize;
};

// Reads one frame header of a server frame. Checks run in this order: RSV bits, data opcode
// inside a message, continuation without a message, mask bit, then (length known) control
// frame FIN and length, unknown opcode, message size.
KWFrameParseResult KWParseFrameHeader(const uint8_t *bytes, size_t length, const KWFrameContext &context);

// Bytes of a client frame header for the payload length, mask key excluded: 2, 4 or 10.
size_t KWFrameHeaderLength(uint64_t payloadLength);

// One complete, final, masked client frame. Throws std::bad_alloc when the frame cannot be made.
QByteArray KWMakeClientFrame(KWOpcode opcode, const char *payload, size_t length, const uint8_t maskKey[4]);
// The same frame written at the end of `bytes`, the payload masked straight into place. Throws
// std::bad_alloc (leaving `bytes` as it was) when there is no room for it.
void KWAppendClientFrame(
    QByteArray &bytes, KWOpcode opcode, const char *payload, size_t length, const uint8_t maskKey[4]);
// Bytes of the client frame for a payload of that length, header and mask key included.
size_t KWClientFrameLength(uint64_t payloadLength);

// XORs data[i] with key[(keyOffset + i) % 4] a machine word at a time.
void KWMaskBytes(uint8_t *data, size_t length, const uint8_t key[4], size_t keyOffset = 0);
// The same, copying from source to destination (which may not overlap).
void KWMaskCopy(uint8_t *destination, const uint8_t *source, size_t length, const uint8_t key[4]);
