#include "Foundation/BlockIO.h"

#include "Foundation/KVTException.h"
#include "Platform/AtomicFile.h"
#include "Platform/BulkMemory.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

BinaryWriter::BinaryWriter(std::string fileName, int16_t fileType)
    : m_fileName(std::move(fileName)), m_fileType(fileType)
{
}

void BinaryWriter::Grow(size_t size)
{
    if (size > SIZE_MAX - m_size)
        throw std::bad_alloc();
    size_t capacity = std::max({m_size + size, m_capacity * 2, size_t{64 * 1024}});
    // A large image is moved by remapping its pages rather than copying them.
    void* grown = std::realloc(m_image.get(), capacity);
    if (!grown)
        throw std::bad_alloc();
    static_cast<void>(m_image.release());
    m_image.reset(static_cast<uint8_t*>(grown));
    m_capacity = capacity;
}

const std::vector<uint8_t>& BinaryWriter::GetData() const
{
    m_copy.assign(m_image.get(), m_image.get() + m_size);
    return m_copy;
}

void BinaryWriter::WriteBytes(const void* data, size_t size)
{
    if (size != 0)
        Append(static_cast<const uint8_t*>(data), size);
}

void BinaryWriter::BeginBlock(bool countIncludesPrefix)
{
    m_openBlocks.push_back({m_size, countIncludesPrefix});
    WriteU32(0);
}

uint32_t BinaryWriter::EndBlock()
{
    if (m_openBlocks.empty())
        throw FileSaveException(m_fileName.c_str(), m_fileType);
    OpenBlock block = m_openBlocks.back();
    m_openBlocks.pop_back();
    size_t length = m_size - block.countOffset - (block.includesPrefix ? 0 : 4);
    auto count = static_cast<uint32_t>(length);
    for (int i = 0; i < 4; ++i)
        m_image.get()[block.countOffset + i] = static_cast<uint8_t>(count >> (8 * i));
    return count;
}

void BinaryWriter::SaveToFile() const
{
    SaveToFile(m_fileName);
}

void BinaryWriter::SaveToFile(const std::string& path) const
{
    if (!m_openBlocks.empty() || !WriteFileAtomically(path, m_image.get(), m_size))
        throw FileSaveException(path.c_str(), m_fileType);
}

BinaryReader::BinaryReader(Image image, size_t size, std::string fileName, int16_t fileType)
    : m_image(std::move(image)), m_size(size), m_fileName(std::move(fileName)), m_fileType(fileType)
{
}

void BinaryReader::ReleaseRead()
{
    // Bulk images start on a large page; a heap image is left as it is.
    constexpr size_t cLargePage = size_t{2} << 20;
    if (m_image.get_deleter().bulkSize == 0)
        return;
    const size_t upTo = m_position / cLargePage * cLargePage;
    if (upTo <= m_released)
        return;
    ::madvise(m_image.get() + m_released, upTo - m_released, MADV_DONTNEED);
    m_released = upTo;
}

namespace {

// From this size on an image is bulk memory: its pages come in a few large steps rather than
// one trap per page, which is most of a large file's first load.
constexpr size_t cBulkImageSize = size_t{256} << 10;

} // namespace

// A large image is given back at once, not kept for a next load: it is as large as the file,
// and a meeting stays open far longer than it takes to load one again.
void FreeReaderImage::operator()(uint8_t* image) const
{
    if (bulkSize == 0)
        std::free(image);
    else
        FreeBulk(image, bulkSize);
}

BinaryReader::Image BinaryReader::AllocateImage(size_t size)
{
    if (size >= cBulkImageSize) {
        if (void* bulk = AllocateBulk(size))
            return Image(static_cast<uint8_t*>(bulk), FreeImage{size});
    }
    auto* image = static_cast<uint8_t*>(std::malloc(std::max<size_t>(size, 1)));
    if (!image)
        throw std::bad_alloc();
    return Image(image);
}

BinaryReader::BinaryReader(const std::vector<uint8_t>& data, std::string fileName, int16_t fileType)
    : BinaryReader(AllocateImage(data.size()), data.size(), std::move(fileName), fileType)
{
    if (!data.empty())
        std::memcpy(m_image.get(), data.data(), data.size());
}

BinaryReader BinaryReader::FromFile(const std::string& path, int16_t fileType, size_t maxSize)
{
    // Checked before opening too, as merely opening some devices does something, and opened
    // non-blocking, so that a FIFO put there meanwhile does not wait for a writer.
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        throw FileLoadException(path.c_str(), fileType);
    RemoveStaleTemporaryFile(path);
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        throw FileLoadException(path.c_str(), fileType);
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw FileLoadException(path.c_str(), fileType);
    }
    // One byte beyond the stated size finds the end in the same image; only a file that grew
    // since fstat needs a larger one.
    size_t capacity = std::min(static_cast<size_t>(std::max<off_t>(st.st_size, 0)), maxSize);
    if (capacity < maxSize)
        ++capacity;
    Image image;
    try {
        image = AllocateImage(capacity);
    } catch (...) {
        ::close(fd);
        throw;
    }
    size_t filled = 0;
    bool failed = false;
    // The file may have shrunk or grown since fstat: read until its end, within the bound.
    for (;;) {
        if (filled == capacity) {
            if (capacity == maxSize)
                break;
            // In steps of half again, so that a file growing fast is not copied over and over.
            size_t grown = std::min(maxSize, capacity + std::max<size_t>(65536, capacity / 2));
            try {
                Image larger = AllocateImage(grown);
                std::memcpy(larger.get(), image.get(), filled);
                image = std::move(larger);
            } catch (...) {
                ::close(fd);
                throw;
            }
            capacity = grown;
        }
        ssize_t n = ::read(fd, image.get() + filled, capacity - filled);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            failed = n < 0;
            break;
        }
        filled += static_cast<size_t>(n);
    }
    ::close(fd);
    if (failed)
        throw FileLoadException(path.c_str(), fileType);
    return BinaryReader(std::move(image), filled, path, fileType);
}

void BinaryReader::Fail(const char* reason) const
{
    if (reason)
        throw FileLoadException(m_fileName.c_str(), m_fileType, reason);
    throw FileLoadException(m_fileName.c_str(), m_fileType);
}

uint64_t BinaryReader::ReadU64()
{
    Need(8);
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | m_image.get()[m_position + i];
    m_position += 8;
    return value;
}

void BinaryReader::ReadBytes(void* destination, size_t size)
{
    Need(size);
    if (size > 0)
        std::memcpy(destination, m_image.get() + m_position, size);
    m_position += size;
}

void BinaryReader::ReadText(char* array, size_t size)
{
    ReadBytes(array, size);
    if (size > 0)
        array[size - 1] = '\0';
}

bool BlockReader::ReadBytes(void* destination, size_t size)
{
    if (!Take(static_cast<uint32_t>(size)))
        return false;
    m_reader.ReadBytes(destination, size);
    return true;
}

bool BlockReader::ReadText(char* array, size_t size)
{
    if (!Take(static_cast<uint32_t>(size)))
        return false;
    m_reader.ReadText(array, size);
    return true;
}
