#pragma once
// A set of up to 64 bits with its bit count: the class sets of class groups (32 bits) and the
// print-field sets of driver lists (64 bits). Bits at or above the count are ignored by every
// operation.
#include <cstdint>
#include <initializer_list>

struct Bitmap
{
    static constexpr uint8_t cMaxBits = 64;

    uint8_t noBits;
    uint64_t mask = 0;

    explicit Bitmap(uint8_t noBits = cMaxBits) : noBits(noBits > cMaxBits ? cMaxBits : noBits) {}

    bool IsSet(int n) const { return InRange(n) && ((mask >> n) & 1) != 0; }
    void Set(int n)
    {
        if (InRange(n))
            mask |= uint64_t{1} << n;
    }
    void Clear(int n)
    {
        if (InRange(n))
            mask &= ~(uint64_t{1} << n);
    }
    bool IsEmpty() const { return (mask & ValidBits()) == 0; }
    int GetCount() const { return __builtin_popcountll(mask & ValidBits()); }
    // The lowest bit set; an empty set fails an internal check and gives 255.
    uint8_t GetFirstSet() const;

private:
    bool InRange(int n) const { return n >= 0 && n < noBits; }
    uint64_t ValidBits() const { return noBits >= 64 ? ~uint64_t{0} : (uint64_t{1} << noBits) - 1; }
};

constexpr int PRINT_FIELD_LIST_MAX_SIZE = 32;
constexpr int cFirstPrintField = 1;
constexpr int cLastPrintField = 58;

// The printable driver fields to show: bit n set means field n is shown.
struct PrintFieldList : Bitmap
{
    PrintFieldList() : Bitmap(64) {}
};

void AddPrintField(PrintFieldList& list, int field);
// The union; a different bit count is reported, and the masks united all the same.
void AddPrintFields(PrintFieldList& list, const Bitmap& other);

// Sets the fields of a list ended by -1, at most PRINT_FIELD_LIST_MAX_SIZE of them; fields
// outside 1-58 are skipped. Taking the full number without meeting -1 is reported.
void MakePrintFieldListFromArray(PrintFieldList& list, const int* fields, int count);
inline void MakePrintFieldList(PrintFieldList& list, std::initializer_list<int> fields)
{
    MakePrintFieldListFromArray(list, fields.begin(), static_cast<int>(fields.size()));
}
// MakePrintFieldList(list, 3, 7, -1)
template <typename... Fields> void MakePrintFieldList(PrintFieldList& list, int first, Fields... rest)
{
    const int fields[] = {first, static_cast<int>(rest)...};
    MakePrintFieldListFromArray(list, fields, static_cast<int>(sizeof...(Fields)) + 1);
}
