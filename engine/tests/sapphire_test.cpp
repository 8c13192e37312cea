/*
 * Checks the TSapphire cipher against known answers. It shows that SetKey restarts its stream and
 * that Burn drops the key. It also checks the Crc16Modbus checksum. Finally it checks TestPassword
 * on a protection block made of GUID text and its CRC, with the GUID enciphered under a password.
 */
#include "table/sapphire.h"

#include <gtest/gtest.h>

#include "rtl/cp1251.h"
#include "test_util.h"

TEST(SapphireTest, KnownAnswers) {
  struct Case {
    std::string key, plain, cipherHex;
  };
  const Case cases[] = {
      {"secret", "Hello, table image 0123456789", "4aec8dc2340d21e5b6dd87a8165447fd6c8f676aabf9077609fa957a83"},
      {"", "abc", "98c57b"},
      {"{7F3A1C2E-0000-4000-8000-000000000001}", "payload bytes here", "5a68d527dcb23ba2977ed08566e2c6715a99"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    TSapphire cipher;
    auto bytes = Bytes(c.plain);
    cipher.SetKey(c.key);
    cipher.EncryptBuffer(bytes.data(), bytes.size());
    EXPECT_EQ(ToHex(bytes), c.cipherHex);
    // Keyed again so that decryption starts from the state encryption started from.
    cipher.SetKey(c.key);
    cipher.DecryptBuffer(bytes.data(), bytes.size());
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.plain);
  }
}

TEST(SapphireTest, RekeyingRepeatsTheStreamAndBurnForgetsTheKey) {
  TSapphire cipher;
  auto a = Bytes("same bytes"), b = a;
  cipher.SetKey("k");
  cipher.EncryptBuffer(a.data(), a.size());
  cipher.SetKey("k");
  cipher.EncryptBuffer(b.data(), b.size());
  // The same key over the same bytes yields the same output.
  EXPECT_EQ(a, b);

  auto keyless = Bytes("abc");
  cipher.SetKey("something");
  cipher.Burn();
  cipher.EncryptBuffer(keyless.data(), keyless.size());
  // Matches the empty-key answer in KnownAnswers.
  EXPECT_EQ(ToHex(keyless), "98c57b");
}

TEST(Crc16Test, ModbusCheckValues) {
  auto digits = Bytes("123456789");
  // 0x4B37 is the published CRC-16/MODBUS check value for "123456789".
  EXPECT_EQ(dunor::Crc16Modbus(digits.data(), digits.size()), 0x4B37);
  auto guid = Bytes("{00000000-0000-0000-0000-000000000000}");
  uint16_t crc = dunor::Crc16Modbus(guid.data(), guid.size());
  EXPECT_EQ(crc, 0xAB67);
  // The CRC is appended low byte first; the CRC over data plus that CRC is 0.
  guid.push_back(static_cast<uint8_t>(crc & 0xFF));
  guid.push_back(static_cast<uint8_t>(crc >> 8));
  EXPECT_EQ(dunor::Crc16Modbus(guid.data(), guid.size()), 0);
}

namespace {
std::vector<uint8_t> ProtectionBlock(const std::string& guid, const std::string& password) {
  auto block = Bytes(guid);
  // 38 is the length of a braced GUID text. The CRC covers the plain GUID and stays unenciphered
  // after it, while only the 38 GUID bytes are enciphered.
  uint16_t crc = dunor::Crc16Modbus(block.data(), 38);
  block.push_back(static_cast<uint8_t>(crc & 0xFF));
  block.push_back(static_cast<uint8_t>(crc >> 8));
  TSapphire c;
  c.SetKey(password);
  c.EncryptBuffer(block.data(), 38);
  return block;
}
}  // namespace

TEST(PasswordTest, OnlyTheExactPasswordOpensTheBlock) {
  const std::string guid = "{12345678-9ABC-4DEF-8123-456789ABCDEF}";
  const std::string right = rtl::Utf8ToAnsi("Пароль");
  struct Case {
    std::string candidate;
    bool opens;
  };
  const Case cases[] = {{right, true}, {rtl::Utf8ToAnsi("пароль"), false}, {"", false}, {"wrong", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(rtl::AnsiToUtf8(c.candidate));
    auto block = ProtectionBlock(guid, right);
    auto before = block;
    TSapphire cipher;
    // The password match is case-sensitive. On success the first 38 bytes become the plain GUID;
    // on failure the block is unchanged.
    EXPECT_EQ(dunor::TestPassword(cipher, block.data(), c.candidate), c.opens);
    if (c.opens)
      EXPECT_EQ(std::string(block.begin(), block.begin() + 38), guid);
    else
      EXPECT_EQ(block, before);
  }
}
