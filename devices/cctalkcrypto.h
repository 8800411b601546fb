#pragma once
// The secured modes of the ccTalk peripherals: the frame CRC, the serial-number cipher under a
// six-digit key, single-block DES and the hoppers' dispense-code transforms. Pure functions over
// caller buffers; the DES tables are built once per process on first use.
#include <array>
#include <cstddef>
#include <cstdint>

// CRC-16, polynomial 0x1021, start 0, no reflection, no final inversion. With skipByte2 the third
// byte of the run (a frame's source-address position, which carries the CRC's low byte) is left out.
uint16_t ccTalkCrc16(const uint8_t* bytes, size_t n, bool skipByte2);

// The serial-number cipher over a whole run of bytes, in place; each undoes the other. key holds
// six digits 0-15; higher values are taken modulo 16.
void ccTalkSerialEncrypt(const uint8_t* key, uint8_t* bytes, size_t n);
void ccTalkSerialDecrypt(const uint8_t* key, uint8_t* bytes, size_t n);

// DES key schedule: sixteen subkeys of 48 bits, each held as eight 6-bit groups (one per S-box),
// so that a schedule is 128 bytes and may live inside a device's register image.
using DesSchedule = std::array<uint8_t, 128>;
void buildDesTables();
void desKeySchedule(const uint8_t* key, uint8_t* schedule);
inline DesSchedule desKeySchedule(const uint8_t* key)
{
    DesSchedule s{};
    desKeySchedule(key, s.data());
    return s;
}
// One 8-byte block in place, electronic-codebook fashion. Subkey groups are masked to 6 bits, so a
// schedule overwritten with arbitrary bytes gives a wrong result but never a bad table access.
void desCrypt(const uint8_t* schedule, uint8_t* block, bool decipher);

// The dispense-code transforms of the payout hoppers. A works on the 8-byte challenge with the
// coin count; B on the challenge followed by the coin count (9 bytes); both leave the code in the
// first 8 bytes.
void hopperCipherA(uint8_t* block, uint8_t value);
void hopperCipherB(uint8_t* block);
