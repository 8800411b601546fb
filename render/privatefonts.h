#pragma once
// Registration of font files shipped beside the program or with a game, so that the face names
// layouts use resolve. Only regular files ending in .ttf, .fon or .pfb are offered, each at
// most kMaxFontFileBytes long.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

inline constexpr int kMaxPrivateFonts = 100;
inline constexpr std::uintmax_t kMaxFontFileBytes = 32u << 20;

// Registers one font file; true when the font database took it.
using FontRegistrar = std::function<bool(const std::filesystem::path&)>;

// The folders tried, in order: the font folder named by TAMB_ZID_FONTS, then the program's own
// "Fonts", "assets/fonts/zid" and "../../assets/fonts/zid".
std::vector<std::filesystem::path> privateFontCandidates(const std::filesystem::path& programDir);

// The first candidate that is not empty and can be listed; empty when none can.
std::filesystem::path firstListableFolder(const std::vector<std::filesystem::path>& candidates);

// Offers the font files of one folder to the registrar, stopping once `limit` have been taken
// (a negative limit has none); returns how many were taken.
int registerFontFolder(const std::filesystem::path& folder, int limit, const FontRegistrar& registrar);

// Once per process: the fonts of the first listable candidate folder, at most kMaxPrivateFonts.
void registerPrivateFonts();

// The fonts of a game's font folder; each file path is offered once per process (to the font
// database, or to `registrar` when one is given).
void registerLayoutFonts(const std::string& folderUtf8, const FontRegistrar& registrar = {});
