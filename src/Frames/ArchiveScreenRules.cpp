/*
 * Holds the decisions of the archive screen and its editor as plain functions on values, with no
 * widget and no shared state. Text from the boxes is turned into searches and numbers, where each
 * reader has its own way to report text that is not a number. The layout function turns the chosen
 * fields into positions and a tab order, which the editor then applies to its widgets. The rest
 * works out display texts, button states and the order of classes.
 */
#include "Frames/ArchiveScreenRules.h"

#include "Foundation/CalendarDate.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>

namespace {
// Empty text does not count as a number. The characters are taken as unsigned because isdigit is
// undefined for the negative values that accented letters have in a signed char.
bool AllDigits(const std::string& text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}
} // namespace

// Tried in order: archive number, association number, name. "12" asks for member 12, "B123" for
// association number 123, and "Bob" for a name, since no digit follows the B. "0", "B0" and "B12x"
// also end as names, because zero is no valid number and the letter spoils the digits.
MemberSearch ParseMemberSearch(const std::string& text)
{
    MemberSearch search;
    if (AllDigits(text)) {
        uint64_t number = 0;
        auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
        // On overflow from_chars leaves the number at 0, which would turn a very long number into
        // a name search; the largest value sends it on to the cut below.
        if (ec != std::errc())
            number = UINT64_MAX;
        if (number != 0) {
            search.kind = MemberSearch::Kind::ArchiveNumber;
            // Cutting before the cast matters: 65537 would otherwise wrap to 1 and find the wrong
            // member.
            search.archiveNumber = static_cast<uint16_t>(std::min<uint64_t>(number, 65534));
            return search;
        }
    }
    if (text.size() > 1 && std::strchr("BbRr", text[0]) && std::isdigit(static_cast<unsigned char>(text[1]))) {
        std::string rest = text.substr(1);
        uint64_t number = 0;
        if (AllDigits(rest)) {
            auto [ptr, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), number);
            // Here an overflow does become 0, so the text falls through to the name search.
            if (ec != std::errc())
                number = 0;
        }
        if (number != 0) {
            search.kind = MemberSearch::Kind::AssociationNumber;
            search.associationNumber = number;
            return search;
        }
    }
    search.name = text;
    return search;
}

// With each optional field except paid and exclude, the left column runs 76, 128, 180, 232, 284
// and, after the two transponder boxes, ends at 362, while the right one ends at 284. The last row
// goes below the longer column, at 362, and the height is 362 + 16 + 22 + 4 = 404.
EditorLayout GetEditorLayout(const EditorFieldUse& use)
{
    std::vector<EditorField> left{EditorField::Name, EditorField::Class};
    std::vector<EditorField> leftOptional;
    if (use.memberType)
        leftOptional.push_back(EditorField::MemberType);
    if (use.carMake)
        leftOptional.push_back(EditorField::CarMake);
    if (use.transponders)
        leftOptional.push_back(EditorField::Transponders);
    std::vector<EditorField> right{EditorField::ArchiveNo, EditorField::Ability};
    std::vector<EditorField> rightOptional;
    if (use.formula)
        rightOptional.push_back(EditorField::Formula);
    if (use.association)
        rightOptional.push_back(EditorField::Association);
    if (use.paid)
        rightOptional.push_back(EditorField::Paid);
    if (use.exclude)
        rightOptional.push_back(EditorField::Exclude);
    left.insert(left.end(), leftOptional.begin(), leftOptional.end());
    right.insert(right.end(), rightOptional.begin(), rightOptional.end());

    EditorLayout layout;
    auto place = [&](const std::vector<EditorField>& fields, int column) {
        int top = cEditorFirstRow;
        for (EditorField field : fields) {
            layout.places.push_back({field, column, top});
            top += cEditorRowStep;
            if (field == EditorField::Transponders)
                top += cEditorSecondBoxStep;
        }
        return top;
    };
    int bottom = std::max(place(left, 0), place(right, 1));
    layout.places.push_back({EditorField::LastRaced, 0, bottom});
    if (use.personalBest)
        layout.places.push_back({EditorField::PersonalBest, 1, bottom});
    // The frame ends below the boxes of the last row.
    layout.minimumHeight = bottom + cEditorLabelToBox + cEditorBoxHeight + 4;

    // Takes one field from each column in turn and goes on with the longer one: member type,
    // formula, car make, association, transponders.
    for (size_t i = 0; i < std::max(leftOptional.size(), rightOptional.size()); ++i) {
        if (i < leftOptional.size())
            layout.tabOrder.push_back(leftOptional[i]);
        if (i < rightOptional.size())
            layout.tabOrder.push_back(rightOptional[i]);
    }
    return layout;
}

std::string LastRacedText(const CalendarDate& date)
{
    if (date.IsEmpty())
        return "";
    char text[32];
    std::snprintf(text, sizeof(text), "%02i/%02i/%04i", date.day, date.month, date.year);
    return text;
}

// 9 laps and 31245 hundredths give " 9 / 312.45"; the seconds are not split into minutes.
std::string PersonalBestText(int laps, uint32_t hundredths)
{
    char text[48];
    std::snprintf(text, sizeof(text), "%2i / %u.%02u", laps, hundredths / 100, hundredths % 100);
    return text;
}

uint32_t BracketedTransponder(const std::string& text)
{
    size_t open = text.find('(');
    // The closing bracket is looked for after the opening one, so ")12(345)" gives 345. Empty
    // brackets or letters between them give 0.
    size_t close = text.find(')', open == std::string::npos ? 0 : open);
    if (open == std::string::npos || close == std::string::npos)
        return 0;
    int64_t number = ReadBoxNumber(text.substr(open + 1, close - open - 1));
    return number > 0 ? static_cast<uint32_t>(number) : 0;
}

int64_t ReadBoxNumber(const std::string& text)
{
    if (text.empty())
        return 0;
    // Ten digits are enough for 32 bits and cannot overflow stoll. 4294967295 is accepted, while
    // 4294967296 passes this line and is refused below.
    if (!AllDigits(text) || text.size() > 10)
        return -1;
    int64_t value = std::stoll(text);
    return value > UINT32_MAX ? -1 : value;
}

bool ReadBoxNumber64(const std::string& text, uint64_t& value)
{
    // Set first, so the value is 0 for empty text and also when the number does not fit into 64
    // bits and false is returned.
    value = 0;
    if (text.empty())
        return true;
    if (!AllDigits(text))
        return false;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc();
}

// The defaults describe an empty editor, with New showing and Add and Delete off. They are changed
// just when a member was asked for and is really shown.
MemberButtonStates ChosenMemberButtons(uint16_t archiveNumber, bool memberShown)
{
    MemberButtonStates states;
    if (archiveNumber != 0 && memberShown) {
        states.newVisible = false;
        states.copyVisible = true;
        states.deleteEnabled = true;
    }
    return states;
}

MemberButtonStates NewMemberButtons(bool copyVisible)
{
    MemberButtonStates states;
    states.newVisible = !copyVisible;
    states.copyVisible = copyVisible;
    states.addEnabled = true;
    return states;
}

// Listed {3, 1} and unnamed {0} give class 3 order 0, class 1 order 1 and class 0 order 2, with
// 255 in the other slots. An index of 20 or more writes nothing but still uses up a place.
std::array<uint8_t, 20> ClassRunningOrders(const std::vector<uint8_t>& listed, const std::vector<uint8_t>& unnamed)
{
    std::array<uint8_t, 20> orders;
    orders.fill(255);
    uint8_t next = 0;
    for (const auto* list : {&listed, &unnamed}) {
        for (uint8_t index : *list) {
            if (index < orders.size())
                orders[index] = next;
            ++next;
        }
    }
    return orders;
}

// Moving item 1 of {5, 6, 7} up gives {6, 5, 7} and answers 0. Item 0 cannot go up, so the list
// stays and the answer is 0 again; an index outside the list is handed back unchanged.
int MoveListItem(std::vector<uint8_t>& list, int index, bool up)
{
    int other = up ? index - 1 : index + 1;
    if (index < 0 || index >= static_cast<int>(list.size()) || other < 0 || other >= static_cast<int>(list.size()))
        return index;
    std::swap(list[static_cast<size_t>(index)], list[static_cast<size_t>(other)]);
    return other;
}
