#pragma once
// A plain INI file whose lookups and updates follow the Windows profile-string
// functions:
//   - lines end with CR LF, LF or CR alone; a UTF-8 byte-order mark at the
//     start of the file is skipped; a file that starts with the UTF-16 LE
//     mark (Notepad's "Unicode") is read as UTF-16 text converted to
//     Windows-1252 ("?" for what 1252 cannot hold) and written back in UTF-16
//     LE with its mark; when the conversion was not exact, writing it is
//     refused, so it never changes;
//   - blanks are space, tab, CR, LF, VT (0x0B), FF (0x0C) and the DOS end-of-file
//     byte 0x1A; they are trimmed around whole lines, names and values;
//   - a line "[name]" opens a section, the name running to the last "]" of the
//     line; a line "[name" without "]" is not a header and leaves the lines after
//     it in the previous section;
//   - a line "key=value" inside a section is an entry; a line starting with ";"
//     or "#" is a comment, other lines without "=" are kept and never found;
//   - section and key names are compared without regard to ASCII letter case;
//     the first matching section and the first matching key win;
//   - reading gives the caller's default for a missing file, section or key,
//     "" for an empty entry; one pair of matching quotes (" or ') around the
//     whole value is removed; at most kMaxValueLength characters are returned;
//   - writing replaces an existing entry in place (the line's own key text
//     kept), adds a new key after the last non-blank line of its section and a
//     new section at the end of the file; every other line stays byte for byte.
//
// The object reads the file once, at its first read or write, and keeps what it
// read for the rest of its life; make one object per load or save. Writes are
// collected in memory, reads see them, and the file is replaced once, by
// UpdateFile() or, failing that, when the object is destroyed; writes that leave
// every byte as it was replace nothing (a save of unchanged settings costs no
// disk write). The replacement is
// atomic (temporary file ".<name>.XXXXXX" in the same folder, fsync, rename,
// fsync of the folder), creates a missing file with mode 0600, keeps the mode of
// an existing one, and first removes temporary files that an interrupted
// replacement of the same file left behind.
// Files are otherwise single-byte text; new lines end with CR LF.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class IniFile {
public:
    static constexpr std::size_t kMaxValueLength = 2047;

    explicit IniFile(std::string path);  // the file is not touched
    // Hands pending writes to the file like UpdateFile, but never throws: call
    // UpdateFile first wherever a failed save must be reported. After an
    // UpdateFile that threw it writes nothing.
    virtual ~IniFile();
    IniFile(IniFile&& other) noexcept;  // the pending writes move along
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;
    IniFile& operator=(IniFile&&) = delete;

    const std::string& FileName() const { return path_; }

    // Throws std::runtime_error "Unable to read <path>: <why>" when something
    // is at the path but could not be read ("not a file" for a folder, a FIFO,
    // a device or a link to one): its values would otherwise all read as
    // their defaults. A missing file passes.
    void RequireReadable() const;

    virtual std::string ReadString(const std::string& section, const std::string& key,
                                   const std::string& def) const;
    // Throws std::runtime_error "Unable to write to <path>" when the file cannot
    // be written: a missing folder, something that is not a regular file, a file
    // without the owner write bit, a file that cannot be read, a UTF-16 file
    // holding what Windows-1252 cannot.
    virtual void WriteString(const std::string& section, const std::string& key,
                             const std::string& value);

    // Replaces the file with the pending writes, if there are any. Throws
    // std::runtime_error "Unable to write to <path>" on any failure; the file is
    // then untouched, and the writes stay pending for another UpdateFile only.
    void UpdateFile();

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
    // The stored text of an entry, quotes kept and untruncated, or false when missing.
    bool FindEntry(const std::string& section, const std::string& key, std::string& value) const;

private:
    const std::string& Content() const;  // the file's bytes with the pending writes
    void CheckWritable() const;

    std::string path_;
    mutable std::optional<std::string> content_;  // loaded at the first use
    mutable bool unreadable_ = false;              // the file exists but could not be read
    mutable int readError_ = 0;                    // ... and why (errno; EINVAL: not a regular file)
    mutable bool utf16_ = false;                   // the file is UTF-16 LE; content_ holds its 1252 text
    mutable bool utf16Exact_ = true;               // ... and converting it back gives the same bytes
    bool pending_ = false;                         // content_ holds writes not yet in the file
    bool failed_ = false;                          // the last UpdateFile threw
};
