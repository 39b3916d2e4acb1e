// data_dir.h - the folder where preferences and analytics live.
//
// The folder comes from the command line (--data-dir) or the platform's
// per-user data path; nothing here knows a machine's layout. Every function
// reports failure as a value with a reason a person can read, never by throwing:
//
//   std::string why;
//   if (!ensureDirectory(dir, why)) log().warning(dir.string() + ": " + why);
//   std::filesystem::path prefs = dataFile(dir, "prefs.sqlite");
#pragma once

#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

namespace era {

// Creates `dir` and any missing parents. True if it exists as a folder afterwards.
bool ensureDirectory(const std::filesystem::path& dir, std::string& why);

// `dir` / `name`; an empty `dir` means the current folder.
std::filesystem::path dataFile(const std::filesystem::path& dir, std::string_view name);

// Makes entries just created or renamed in `dir` survive a power cut (a file's
// own fsync does not cover its name). Best effort: nothing to report if it fails.
void syncDirectory(const std::filesystem::path& dir);

// Renames a damaged `file` (or whatever sits at its path, a folder included) to
// `<file>.corrupt-<n>` with the first free n, so a broken store is kept for
// whoever wants to look at it rather than overwritten. Companion files named
// `<file><suffix>` for each of `companions` (a database's journal) move along
// to `<file>.corrupt-<n><suffix>`; if one of them cannot, the call fails, since
// a stale journal beside a fresh database would be replayed into it. Returns the
// new path, or an empty path with `why` set.
std::filesystem::path moveAside(const std::filesystem::path& file, std::string& why,
                                std::initializer_list<std::string_view> companions = {});

}  // namespace era
