#pragma once
// Intel HEX text to a binary image, for ROMs and sound ROMs that ship as HEX records.
#include <cstdint>
#include <vector>

namespace vorn {

// The bytes are taken as Intel HEX only when the whole buffer is: records with good checksums
// (data, end of file, segment and linear bases, start addresses), blank lines, and after the end
// record nothing but blanks and the DOS end-of-file mark. On success they are replaced by the
// image: as long as the highest address written plus one (at most 16 MiB), 0xFF where no record
// wrote. Any failure leaves the bytes as they were, so a binary ROM passes through untouched.
bool decodeIntelHex(std::vector<std::uint8_t>& bytes);

} // namespace vorn
