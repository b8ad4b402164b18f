/*
 * Turns an enciphered text into plain bytes. TextToStream unpacks the characters after the first
 * '.' four at a time into three bytes each, then sizes the result to the length given by the fifth
 * header item. DecodeInto requires a 12-byte header whose first four bytes read as 1 and takes the
 * mode from its ninth byte. DecipherStream then deciphers the rest in place, taking the IV from
 * the last block in every mode but ECB. DecodeString copies the bytes after the header out with a
 * trailing zero.
 */
#include "cipher/TextCipher.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <vector>

#include "base/Error.h"
#include "base/ItemSplit.h"

namespace scrivlock::cipher {
namespace {

// Cipher block length in bytes; the data to decipher must be a whole number of blocks.
constexpr size_t kBlock = 8;
// Bytes ahead of the enciphered data: a little-endian version at offset 0 and the mode at offset
// 8.
constexpr size_t kHeaderSize = 12;

// The 64 characters from ';' (59) to 'z' (122), whose values after subtracting 59 run from 0 to
// 63.
bool InAlphabet(char c) {
  return c >= ';' && c <= 'z';
}

// Throws a TError naming the item when it does not parse as a 32-bit integer.
int32_t ParseItem(const std::string& item) {
  int32_t value = 0;
  if (!ParseInt32(item, value)) {
    throw TError("'" + item + "' is not a valid integer value");
  }
  return value;
}

// Little-endian: the bytes 01 00 00 00 read as 1.
uint32_t ReadUInt32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// The three bytes of one group of four characters' values, stored at `out`.
inline void UnpackInto(char* out, unsigned s0, unsigned s1, unsigned s2, unsigned s3) {
  // Each value carries six bits, so four values fill three bytes: s0=1, s1=2, s2=3, s3=4 give 129,
  // 48 and 16.
  out[0] = static_cast<char>((s0 + 64 * (s1 % 4)) % 256);
  out[1] = static_cast<char>((s1 / 4) % 16 + 16 * (s2 % 16));
  out[2] = static_cast<char>(((s2 / 16) % 4 + 4 * s3) % 256);
}

}  // namespace

void UnpackGroup(TByteStream& stream, const std::array<uint8_t, 4>& group) {
  char bytes[3];
  UnpackInto(bytes, group[0], group[1], group[2], group[3]);
  stream.Write(bytes, 3);
}

// Works from the stream's position to its end. Size and mode errors come back as statuses before
// the key is set, and any std::exception while deciphering becomes dsFailed.
TDecipherStatus TTembrelCipher::DecipherStream(TByteStream& stream, std::string_view key) {
  const int64_t remaining = stream.Size() - stream.Position();
  if (remaining < static_cast<int64_t>(kBlock)) return dsTooShort;
  if (remaining % kBlock != 0) return dsNotMultiple;
  if (FMode > cmCBC) return dsUnknownMode;
  SetKey(key);
  try {
    TCipherBlock feedback{};  // C[i-1] (CBC, CFB) or the keystream (OFB); first the IV
    // The IV is the stream's last block. It is cut off so that only ciphertext is deciphered, and
    // the position is then restored.
    if (FMode != cmECB) {
      const int64_t start = stream.Position();
      stream.Seek(stream.Size() - static_cast<int64_t>(kBlock));
      stream.Read(feedback.data(), kBlock);
      stream.SetSize(stream.Size() - static_cast<int64_t>(kBlock));
      stream.Seek(start);
    }
    // In place, straight in the stream's memory. ECB and CBC decipher many
    // blocks at once (DecryptBlocks): each block's deciphering needs only its
    // own ciphertext.
    char* const end = stream.MutableData() + stream.Size();
    char* block = stream.MutableData() + stream.Position();
    if (FMode == cmECB || FMode == cmCBC) {
      constexpr size_t kBatch = 64;
      uint8_t cipherText[kBatch * kBlock];
      while (block < end) {
        const size_t count = std::min(kBatch, static_cast<size_t>(end - block) / kBlock);
        auto* const bytes = reinterpret_cast<uint8_t*>(block);
        // Deciphering in place overwrites the ciphertext that each following block is xored with,
        // so a copy is kept first.
        if (FMode == cmCBC) std::memcpy(cipherText, bytes, count * kBlock);
        DecryptBlocks(bytes, bytes, count);
        if (FMode == cmCBC) {
          // P[i] = D(C[i]) xor C[i-1], C[-1] being the IV.
          for (size_t i = 0; i < kBlock; ++i) bytes[i] ^= feedback[i];
          for (size_t i = kBlock; i < count * kBlock; ++i) bytes[i] ^= cipherText[i - kBlock];
          // The batch's last ciphertext block chains into the first block of the next batch.
          std::memcpy(feedback.data(), cipherText + (count - 1) * kBlock, kBlock);
        }
        block += count * kBlock;
      }
    }
    TCipherBlock cur, out;
    // ECB and CBC have already reached the end above, so only CFB and OFB blocks pass through this
    // loop.
    for (; block < end; block += kBlock) {
      std::memcpy(cur.data(), block, kBlock);
      switch (FMode) {
        case cmOFB:
          // OFB: the keystream is enciphered again for each block and never depends on the data.
          EncryptBlock(feedback, feedback);
          XorBlock(cur, feedback, out);
          break;
        case cmCFB:
          EncryptBlock(feedback, out);
          XorBlock(cur, out, out);
          // CFB: the received ciphertext block feeds the next one.
          feedback = cur;
          break;
        default:
          break;
      }
      std::memcpy(block, out.data(), kBlock);
    }
    // Leaves the position at the end of the plain bytes.
    stream.Seek(stream.Size());
  } catch (const std::exception&) {
    return dsFailed;
  }
  return dsDone;
}

// Writes the unpacked payload at the stream's position, then cuts or extends the stream to the
// header's length.
void TTembrelCipher::TextToStream(std::string_view text, TByteStream& stream) {
  const size_t stop = text.find('.');
  if (stop == std::string_view::npos) throw TError(kNoStopError);
  const std::vector<std::string> items = SplitItems(text.substr(0, stop));
  // Items 2 and 3 are only checked to be integers, and item 4 is the final length.
  if (items.size() < 5) throw TError(kHeaderError);
  ParseItem(items[2]);
  ParseItem(items[3]);
  const int64_t length = ParseItem(items[4]);

  const std::string_view payload = text.substr(stop + 1);
  // Characters past the last whole group are dropped: a 10-character payload gives 2 groups, which
  // is 6 bytes.
  const size_t groups = payload.size() / 4;
  // As UnpackGroup would, group after group, with no call per group.
  const int64_t at = stream.Position();
  if (at > stream.Size()) stream.SetSize(at);  // a gap is zeros, as Write makes it
  if (static_cast<int64_t>(groups * 3) > TByteStream::kMaxSize - at)
    throw TError(TByteStream::kExpandError, TErrorKind::TooLarge);
  const int64_t written = at + static_cast<int64_t>(groups * 3);
  if (written > stream.Size()) stream.Extend(written - stream.Size());
  char* out = stream.MutableData() + at;
  const auto* in = reinterpret_cast<const uint8_t*>(payload.data());
  for (size_t g = 0; g < groups; ++g, in += 4, out += 3) {
    UnpackInto(out, static_cast<uint8_t>(in[0] - 59), static_cast<uint8_t>(in[1] - 59),
               static_cast<uint8_t>(in[2] - 59), static_cast<uint8_t>(in[3] - 59));
  }
  stream.Seek(written);
  // The length may exceed the unpacked size by at most kMaxLengthening.
  if (length > stream.Size() + kMaxLengthening)
    throw TError(TByteStream::kExpandError, TErrorKind::TooLarge);
  stream.SetSize(length);
}

std::optional<std::string_view> TTembrelCipher::DecodeInto(std::string_view encoded,
                                                           std::string_view key, bool clean,
                                                           TByteStream& stream) {
  std::string kept;
  const size_t stop = encoded.find('.');
  std::string_view text = encoded;
  // Cleaning keeps the text up to the '.' as it stands and drops each later character outside the
  // alphabet, such as a line break. Without a '.', the text goes on unchanged and TextToStream
  // throws.
  if (clean && stop != std::string_view::npos) {
    kept.assign(encoded.substr(0, stop + 1));
    for (const char c : encoded.substr(stop + 1)) {
      if (InAlphabet(c)) kept += c;
    }
    // Nothing left after the '.': DecodeString then returns an empty string.
    if (kept.size() == stop + 1) return std::nullopt;
    text = kept;
  }

  stream.Release();
  TextToStream(text, stream);
  stream.Seek(0);
  uint8_t header[kHeaderSize];
  // Data too short to hold the header are as wrong as a wrong version.
  if (stream.Read(header, kHeaderSize) != static_cast<int64_t>(kHeaderSize) ||
      ReadUInt32(header) != 1) {
    throw TError(kVersionError);
  }
  // The header Read has left the position at 12, so deciphering starts past the header.
  FMode = header[8];
  switch (DecipherStream(stream, key)) {
    case dsDone:
      break;
    case dsTooShort:
      throw TError(kTooShortError);
    case dsNotMultiple:
      throw TError(kNotMultipleError);
    case dsFailed:
      throw TError(kFailedError);
    case dsUnknownMode: {
      std::string message = kModeError;
      message.replace(message.find("%d"), 2, std::to_string(FMode));
      throw TError(message);
    }
  }
  return stream.View().substr(kHeaderSize);
}

// Empty when DecodeInto gives none. Otherwise it holds the plain bytes plus one zero character, so
// its size is one more than the plain text's.
std::string TTembrelCipher::DecodeString(std::string_view encoded, std::string_view key,
                                         bool clean) {
  TByteStream stream;
  const std::optional<std::string_view> plain = DecodeInto(encoded, key, clean, stream);
  if (!plain) return {};
  std::string result;
  result.reserve(plain->size() + 1);
  result.append(*plain);
  result += '\0';
  return result;
}

}  // namespace scrivlock::cipher
