#pragma once
// A plain INI file read and written one entry at a time, with no copy kept in
// memory between calls:
//   - section and key names are compared without regard to ASCII letter case;
//     the first matching section and the first matching key win;
//   - a line "[name]" opens a section, a line "key=value" inside a section is
//     an entry (blanks around key and value are ignored), a line starting with
//     ";" or "#" is a comment;
//   - reading gives the caller's default for a missing file, section or key,
//     "" for an empty entry, and at most kMaxValueLength characters;
//   - writing replaces an existing entry in place, adds a new key after the
//     last line of its section and a new section at the end of the file, and
//     creates a missing file (mode 0600). Every write replaces the file
//     atomically (temporary file in the same folder, fsync, rename, fsync of
//     the folder); an existing file keeps its mode and every other line stays
//     byte for byte. Any failure, a missing folder or a read-only file among
//     them, throws std::runtime_error "Unable to write to <path>".
// Files are single-byte text; new lines end with CR LF.
#include <cstdint>
#include <string>
#include <vector>

class IniFile {
public:
    static constexpr std::size_t kMaxValueLength = 2047;

    explicit IniFile(std::string path);  // the file is not touched
    virtual ~IniFile() = default;

    const std::string& FileName() const { return path_; }

    virtual std::string ReadString(const std::string& section, const std::string& key,
                                   const std::string& def) const;
    virtual void WriteString(const std::string& section, const std::string& key,
                             const std::string& value);

    // Built on ReadString/WriteString, so a subclass that changes those two
    // changes every value of every type.
    // ReadInteger: "0x"/"0X" + digits (longer than two characters) is
    // hexadecimal, otherwise see TryStrToInt; anything else gives the default.
    std::int32_t ReadInteger(const std::string& section, const std::string& key, std::int32_t def) const;
    // True when the integer read (default 1 or 0) is not 0.
    bool ReadBool(const std::string& section, const std::string& key, bool def) const;
    void WriteInteger(const std::string& section, const std::string& key, std::int32_t value);
    void WriteBool(const std::string& section, const std::string& key, bool value);  // "1" / "0"

    // Names as they stand in the file, duplicates (by letter case) left out.
    std::vector<std::string> ReadSections() const;
    std::vector<std::string> ReadSectionKeys(const std::string& section) const;
    bool ValueExists(const std::string& section, const std::string& key) const;

protected:
    // The raw stored text of an entry, untruncated, or false when missing.
    bool FindEntry(const std::string& section, const std::string& key, std::string& value) const;

private:
    std::string path_;
};
