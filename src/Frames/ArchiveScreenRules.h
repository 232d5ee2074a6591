#pragma once
// The Archive screen's and member editor's rules without widgets: what a search text asks for,
// where the editor's optional fields go, the texts the editor shows, the member buttons and the
// class running order.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct CalendarDate;

// The search box's text read as an archive number, an association number ("B" or "R" and a
// digit, then the number) or a name fragment.
struct MemberSearch
{
    enum class Kind
    {
        ArchiveNumber,
        AssociationNumber,
        Name
    };
    Kind kind = Kind::Name;
    uint16_t archiveNumber = 0;     // above the largest member number it is cut to 65534
    uint64_t associationNumber = 0; // an association number past 64 bits searches names
    std::string name;
};
MemberSearch ParseMemberSearch(const std::string& text);

// The member editor's fields that the settings may leave out.
struct EditorFieldUse
{
    bool memberType = false;
    bool carMake = false;
    bool transponders = false; // personal transponders are usable
    bool formula = false;
    bool association = false;
    bool paid = false;    // the field is used and the editor books drivers
    bool exclude = false; // the same for the exclude-from-finals box
    bool personalBest = false;
};

enum class EditorField
{
    Name,
    Class,
    MemberType,
    CarMake,
    Transponders,
    ArchiveNo,
    Ability,
    Formula,
    Association,
    Paid,
    Exclude,
    LastRaced,
    PersonalBest
};

struct EditorFieldPlace
{
    EditorField field;
    int column; // 0 left, 1 right
    int top;    // of the field's label; its box is 16 px lower
};

struct EditorLayout
{
    std::vector<EditorFieldPlace> places; // the shown fields
    // The optional fields after the ability box, left and right column taken in turn.
    std::vector<EditorField> tabOrder;
    int minimumHeight = 0;
};

constexpr int cEditorFirstRow = 76;
constexpr int cEditorRowStep = 52;
constexpr int cEditorLabelToBox = 16;
// The transponder group holds a second box below the first.
constexpr int cEditorSecondBoxStep = 26;
constexpr int cEditorBoxHeight = 22;

EditorLayout GetEditorLayout(const EditorFieldUse& use);

// "dd/mm/yyyy" of a set date, empty for an unset one.
std::string LastRacedText(const CalendarDate& date);
// Laps and seconds of a personal best ("%2i / %1.2f").
std::string PersonalBestText(int laps, uint32_t hundredths);
// The number between "(" and ")" of the first transponder box; 0 without both brackets.
uint32_t BracketedTransponder(const std::string& text);
// A box's text as a whole number: digits only, empty = 0; anything else is not a number and
// gives -1, as does a number past 32 bits.
int64_t ReadBoxNumber(const std::string& text);
// A box's text as an unsigned 64-bit number; false when it is not one (empty = 0).
bool ReadBoxNumber64(const std::string& text, uint64_t& value);

// The member buttons of the three editor states.
struct MemberButtonStates
{
    bool newVisible = true;
    bool copyVisible = false;
    bool addEnabled = false;
    bool deleteEnabled = false;
};
// After a member was chosen (0 = none) and the editor answered whether it shows one.
MemberButtonStates ChosenMemberButtons(uint16_t archiveNumber, bool memberShown);
// While a new member is being entered.
MemberButtonStates NewMemberButtons(bool copyVisible);

// Running orders for every class slot: the listed classes 0, 1, ... in list order, the unnamed
// ones after them in the order given; slots in neither list keep 255.
std::array<uint8_t, 20> ClassRunningOrders(const std::vector<uint8_t>& listed, const std::vector<uint8_t>& unnamed);
// Moves item `index` of the list one place up or down; answers the item's new index (the same
// one when it cannot move).
int MoveListItem(std::vector<uint8_t>& list, int index, bool up);
