/*
 * Makes encoded texts and reads back from their header line what decoding needs. EncodeText
 * zero-pads the plain bytes to 8-byte blocks and enciphers them in place in the chosen chaining
 * mode. It frames them with a 12-byte prefix and, outside ECB, the IV, then packs the result with
 * PackPayload behind the header line. StripPadding and PayloadLength split that line up to its
 * first full stop and read the third and fifth items, where EncodeText writes the padding count
 * and the data length.
 */
#include "Encoder.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/Error.h"
#include "base/ItemSplit.h"

namespace scrivlock::codec {
namespace {

using cipher::TCipherBlock;

constexpr size_t kBlock = 8;

// Least significant byte first: 1 is written as the bytes 01 00 00 00.
void PutUInt32(std::string& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::string HeaderItem(std::string_view label) {
  if (label.find('.') != std::string_view::npos || label.find('\0') != std::string_view::npos) {
    throw TError("The label must not contain a full stop or a character of code 0.");
  }
  // A label is quoted when it is empty or holds a blank, a control character, a comma or a quote,
  // and each inner quote is doubled: a"b becomes "a""b".
  bool quote = label.empty();
  for (const char c : label) {
    quote = quote || static_cast<unsigned char>(c) <= 32 || c == ',' || c == '"';
  }
  if (!quote) return std::string(label);
  std::string item = "\"";
  for (const char c : label) item += c == '"' ? std::string("\"\"") : std::string(1, c);
  return item + "\"";
}

}  // namespace

std::string PackPayload(std::string_view data) {
  std::string out;
  // Each started group of 3 bytes gives 4 characters, so 5 bytes reserve (5+2)/3*4 = 8.
  out.reserve((data.size() + 2) / 3 * 4);
  for (size_t i = 0; i < data.size(); i += 3) {
    uint32_t v = 0;
    for (size_t j = 0; j < 3 && i + j < data.size(); ++j) {
      v |= uint32_t{static_cast<uint8_t>(data[i + j])} << (8 * j);
    }
    for (int k = 0; k < 4; ++k) out += static_cast<char>(';' + ((v >> (6 * k)) & 63));
  }
  return out;
}

std::string EncodeText(std::string_view plain, std::string_view key, cipher::TChainMode mode,
                       const TCipherBlock& iv, std::string_view label) {
  const std::string item = HeaderItem(label);
  cipher::TVantorCipher cipher;
  cipher.SetKey(key);

  size_t blocks = (plain.size() + kBlock - 1) / kBlock;
  // Because ECB always gets a block, empty input gives padding 8 there; in the IV modes it gives
  // no block and padding 0.
  if (mode == cipher::cmECB && blocks == 0) blocks = 1;
  std::string body(blocks * kBlock, '\0');
  std::memcpy(body.data(), plain.data(), plain.size());
  auto* p = reinterpret_cast<uint8_t*>(body.data());

  TCipherBlock chain = iv;  // the previous cipher block, or the OFB keystream
  TCipherBlock block;
  // Each block is copied out, transformed and written back in place. CBC and CFB chain on the
  // cipher block just made, while OFB chains on the keystream alone and never on the output.
  for (size_t i = 0; i < blocks; ++i, p += kBlock) {
    std::memcpy(block.data(), p, kBlock);
    switch (mode) {
      case cipher::cmECB:
        cipher.EncryptBlock(block, block);
        break;
      case cipher::cmCBC:
        cipher::XorBlock(block, chain, block);
        cipher.EncryptBlock(block, block);
        chain = block;
        break;
      case cipher::cmCFB:
        cipher.EncryptBlock(chain, chain);
        cipher::XorBlock(block, chain, block);
        chain = block;
        break;
      case cipher::cmOFB:
        cipher.EncryptBlock(chain, chain);
        cipher::XorBlock(block, chain, block);
        break;
    }
    std::memcpy(p, block.data(), kBlock);
  }

  std::string data;
  PutUInt32(data, 1);  // version
  PutUInt32(data, 0);  // not examined by the decoder
  PutUInt32(data, mode);
  data += body;
  if (mode != cipher::cmECB) data.append(reinterpret_cast<const char*>(iv.data()), kBlock);
  // A 13-byte CBC text has a body of 16 and padding 3, so data is 12 + 16 + 8 = 36 bytes, and the
  // header "Scrivlock 1,3,0,36." is followed by 48 payload characters.
  const size_t padding = body.size() - plain.size();
  return item + " 1," + std::to_string(padding) + ",0," + std::to_string(data.size()) + "." +
         PackPayload(data);
}

std::string_view StripPadding(std::string_view plain, std::string_view encoded) {
  const size_t stop = encoded.find('.');
  if (stop == std::string_view::npos) return plain;
  const std::vector<std::string> items = SplitItems(encoded.substr(0, stop));
  int32_t padding = 0;
  // items[2] is where EncodeText puts the padding count; a header of fewer than five items is left
  // alone.
  if (items.size() < 5 || !ParseInt32(items[2], padding)) return plain;
  if (padding < 1 || padding > static_cast<int32_t>(kBlock) ||
      static_cast<size_t>(padding) > plain.size()) {
    return plain;
  }
  const std::string_view tail = plain.substr(plain.size() - static_cast<size_t>(padding));
  if (tail.find_first_not_of('\0') != std::string_view::npos) return plain;
  return plain.substr(0, plain.size() - tail.size());
}

std::optional<TPayloadLength> PayloadLength(std::string_view encoded, bool clean) {
  const size_t stop = encoded.find('.');
  if (stop == std::string_view::npos) return std::nullopt;
  const std::vector<std::string> items = SplitItems(encoded.substr(0, stop));
  int32_t stated = 0;
  if (items.size() < 5 || !ParseInt32(items[4], stated)) return std::nullopt;
  const std::string_view payload = encoded.substr(stop + 1);
  // Only whole groups of 4 count: 50 characters give 12 groups, or 36 bytes, and the last 2 are
  // ignored.
  const size_t characters =
      clean ? static_cast<size_t>(std::count_if(payload.begin(), payload.end(),
                                                [](char c) { return c >= ';' && c <= 'z'; }))
            : payload.size();
  return TPayloadLength{stated, static_cast<int64_t>(characters / 4 * 3)};
}

}  // namespace scrivlock::codec
