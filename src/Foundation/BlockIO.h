#pragma once
// The one binary reader and writer behind every data file: little-endian fields of fixed
// width, fixed character arrays written whole, and length-prefixed blocks whose reader takes
// a field only while the block's count is not used up, keeps defaults for missing fields and
// skips what it does not know. Whether a block's count includes its own four bytes is the
// caller's choice, per block.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// Serialises into memory; SaveToFile replaces the target atomically.
class BinaryWriter
{
public:
    BinaryWriter(std::string fileName, int16_t fileType);

    void WriteU8(uint8_t value) { Append(&value, 1); }
    void WriteI8(int8_t value) { WriteU8(static_cast<uint8_t>(value)); }
    void WriteU16(uint16_t value)
    {
        const uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
        Append(bytes, 2);
    }
    void WriteI16(int16_t value) { WriteU16(static_cast<uint16_t>(value)); }
    void WriteU32(uint32_t value)
    {
        const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                                  static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
        Append(bytes, 4);
    }
    void WriteI32(int32_t value) { WriteU32(static_cast<uint32_t>(value)); }
    void WriteU64(uint64_t value)
    {
        WriteU32(static_cast<uint32_t>(value));
        WriteU32(static_cast<uint32_t>(value >> 32));
    }
    void WriteI64(int64_t value) { WriteU64(static_cast<uint64_t>(value)); }
    void WriteBool(bool value) { WriteU8(value ? 1 : 0); }
    void WriteBytes(const void* data, size_t size);
    // A fixed character array of size bytes, terminator and unused tail included.
    void WriteText(const char* array, size_t size) { WriteBytes(array, size); }
    // Adds size bytes to the image for the caller to fill in at once, valid until the next write:
    // for runs of many small fixed records.
    uint8_t* AppendSpace(size_t size)
    {
        if (m_capacity - m_size < size)
            Grow(size);
        uint8_t* space = m_image.get() + m_size;
        m_size += size;
        return space;
    }

    // Starts a block: reserves the count, which EndBlock fills in. Blocks nest.
    void BeginBlock(bool countIncludesPrefix);
    // Returns the count written.
    uint32_t EndBlock();

    // A copy of the image so far, made on each call.
    const std::vector<uint8_t>& GetData() const;
    size_t GetSize() const { return m_size; }
    // Raises FileSaveException when the file cannot be written; the old file is kept then.
    void SaveToFile() const;
    void SaveToFile(const std::string& path) const;

private:
    // Fields are small and many: each is copied in whole into an image that grows in large
    // steps, without clearing what it has not written yet.
    void Append(const uint8_t* bytes, size_t size)
    {
        if (m_capacity - m_size < size)
            Grow(size);
        std::memcpy(m_image.get() + m_size, bytes, size);
        m_size += size;
    }
    void Grow(size_t size);

    struct FreeImage
    {
        void operator()(uint8_t* image) const { std::free(image); }
    };

    struct OpenBlock
    {
        size_t countOffset;
        bool includesPrefix;
    };
    std::string m_fileName;
    int16_t m_fileType;
    std::unique_ptr<uint8_t, FreeImage> m_image;
    size_t m_size = 0;
    size_t m_capacity = 0;
    mutable std::vector<uint8_t> m_copy;
    std::vector<OpenBlock> m_openBlocks;
};

// A reader's image: a large one lives in bulk memory (Platform/BulkMemory.h), a small one on
// the heap.
struct FreeReaderImage
{
    size_t bulkSize = 0; // as allocated; 0 for the heap
    void operator()(uint8_t* image) const;
};

// Reads fields from a file image held in memory; any short read raises FileLoadException
// with the file's name and type.
class BinaryReader
{
public:
    BinaryReader(const std::vector<uint8_t>& data, std::string fileName, int16_t fileType);
    // Reads at most maxSize bytes of a regular file, never more than a format can use: a device
    // or a pipe under a file's name could otherwise be read for ever. Raises FileLoadException
    // when the file cannot be opened or read or is not a regular file. A temporary file that
    // an interrupted save of the file left behind is removed first.
    static BinaryReader FromFile(const std::string& path, int16_t fileType, size_t maxSize);

    // The small reads run for every field of a file: inline, the short read out of line.
    uint8_t ReadU8()
    {
        Need(1);
        return m_image.get()[m_position++];
    }
    int8_t ReadI8() { return static_cast<int8_t>(ReadU8()); }
    uint16_t ReadU16()
    {
        Need(2);
        const uint8_t* bytes = m_image.get() + m_position;
        m_position += 2;
        return LittleEndianU16(bytes);
    }
    int16_t ReadI16() { return static_cast<int16_t>(ReadU16()); }
    uint32_t ReadU32()
    {
        Need(4);
        const uint8_t* bytes = m_image.get() + m_position;
        m_position += 4;
        return LittleEndianU32(bytes);
    }
    int32_t ReadI32() { return static_cast<int32_t>(ReadU32()); }
    uint64_t ReadU64();
    int64_t ReadI64() { return static_cast<int64_t>(ReadU64()); }
    bool ReadBool() { return ReadU8() != 0; }
    void ReadBytes(void* destination, size_t size);
    // A fixed character array; always terminated inside the array, whatever the file holds.
    void ReadText(char* array, size_t size);
    // Moves forward; raises FileLoadException when that would pass the end of the data.
    void Skip(size_t count)
    {
        Need(count);
        m_position += count;
    }
    // The next size bytes without moving, or nullptr when fewer are left: for runs of many
    // small fixed records, read in place and passed with Skip.
    const uint8_t* Peek(size_t size) const { return size > GetRemaining() ? nullptr : m_image.get() + m_position; }
    static uint16_t LittleEndianU16(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)); }
    static uint32_t LittleEndianU32(const uint8_t* bytes)
    {
        return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
               (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
    }

    // Gives the memory of the image already read back, in whole large pages, while the rest is
    // read: a large file's image and what is loaded from it are then not both held in full.
    // Only for a file read once from start to end; no pointer from Peek behind the position
    // may be used after.
    void ReleaseRead();

    size_t GetPosition() const { return m_position; }
    size_t GetRemaining() const { return m_size - m_position; }
    bool AtEnd() const { return m_position >= m_size; }
    size_t GetSize() const { return m_size; }
    const std::string& GetFileName() const { return m_fileName; }
    int16_t GetFileType() const { return m_fileType; }
    // Raises the reader's FileLoadException with the given reason (or the default one).
    [[noreturn]] void Fail(const char* reason = nullptr) const;

private:
    using FreeImage = FreeReaderImage;
    using Image = std::unique_ptr<uint8_t, FreeImage>;
    // Never null, even for no bytes, so that every read works on a real address.
    static Image AllocateImage(size_t size);

    BinaryReader(Image image, size_t size, std::string fileName, int16_t fileType);
    void Need(size_t count) const
    {
        if (count > m_size - m_position)
            Fail();
    }
    // A file is read straight into an image of its size, never cleared first nor copied after.
    Image m_image;
    size_t m_size;
    std::string m_fileName;
    int16_t m_fileType;
    size_t m_position = 0;
    size_t m_released = 0; // the bytes from the start given back by ReleaseRead
};

// One block being read. Each Read* call reads the field only while the count is not used
// up and returns whether it did; a field that was not read keeps the caller's default.
class BlockReader
{
public:
    // Reads the block's count.
    BlockReader(BinaryReader& reader, bool countIncludesPrefix)
        : m_reader(reader), m_length(reader.ReadU32()), m_consumed(countIncludesPrefix ? 4 : 0)
    {
    }

    bool HasMore() const { return m_consumed < m_length; }
    bool Read(uint8_t& value) { return Take(1) && (value = m_reader.ReadU8(), true); }
    bool Read(int8_t& value) { return Take(1) && (value = m_reader.ReadI8(), true); }
    bool Read(bool& value) { return Take(1) && (value = m_reader.ReadBool(), true); }
    bool Read(uint16_t& value) { return Take(2) && (value = m_reader.ReadU16(), true); }
    bool Read(int16_t& value) { return Take(2) && (value = m_reader.ReadI16(), true); }
    bool Read(uint32_t& value) { return Take(4) && (value = m_reader.ReadU32(), true); }
    bool Read(int32_t& value) { return Take(4) && (value = m_reader.ReadI32(), true); }
    bool Read(uint64_t& value) { return Take(8) && (value = m_reader.ReadU64(), true); }
    bool Read(int64_t& value) { return Take(8) && (value = m_reader.ReadI64(), true); }
    bool ReadBytes(void* destination, size_t size);
    bool ReadText(char* array, size_t size);

    // For nested blocks: true when the next field may be read; the nested reader's count is
    // then added with AddConsumed by the caller.
    bool CanRead() const { return HasMore(); }
    void AddConsumed(uint32_t count) { m_consumed += count; }

    // A run of size bytes that the count covers whole, in place: for fixed fields decoded at
    // once. Nullptr, and nothing read, when the count or the data ends sooner; the fields are
    // then read one by one, each while the count lasts.
    const uint8_t* ReadRun(size_t size)
    {
        if (m_consumed >= m_length || m_length - m_consumed < size)
            return nullptr;
        const uint8_t* run = m_reader.Peek(size);
        if (run) {
            m_reader.Skip(size);
            m_consumed += size;
        }
        return run;
    }

    // Skips what is left of the block and returns its count.
    uint32_t Finish()
    {
        if (!m_finished) {
            m_finished = true;
            if (m_consumed < m_length)
                m_reader.Skip(static_cast<size_t>(m_length - m_consumed));
        }
        return static_cast<uint32_t>(m_length);
    }
    uint32_t GetLength() const { return m_length; }
    BinaryReader& GetReader() { return m_reader; }

private:
    bool Take(uint32_t width)
    {
        if (m_consumed >= m_length)
            return false;
        m_consumed += width;
        return true;
    }
    BinaryReader& m_reader;
    uint64_t m_length;
    uint64_t m_consumed;
    bool m_finished = false;
};
