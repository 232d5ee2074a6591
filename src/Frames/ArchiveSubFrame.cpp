/*
 * Shows one archive member in boxes and writes each change back when its box is left or a list
 * entry is picked, so an existing member has no save step. The editor is either empty with the
 * search box open, showing a stored member, or collecting a new one whose boxes are read together
 * in AddMember. The shared state is the member number and the new-member flag, which the handlers
 * test before they write. Filling must follow EnableEditor, because that resets the lists. List
 * and buttons are reached through the callbacks.
 */
#include "Frames/ArchiveSubFrame.h"

#include "Archive/Archive.h"
#include "Components/ControlHelpers.h"
#include "Components/Guarded.h"
#include "Components/TextCodec.h"
#include "Debugging/AssertCheck.h"
#include "Forms/ApplicationDialogs.h"
#include "Forms/MemberSelectForm.h"
#include "Forms/TransponderSelectForm.h"
#include "Foundation/Fibre.h"
#include "Foundation/Helpers.h"
#include "Foundation/KVTException.h"
#include "Foundation/Region.h"
#include "Frames/ArchiveScreenRules.h"
#include "Model/Driver.h"
#include "Model/Meeting.h"
#include "Model/Settings.h"
#include "PersonalBests/PersonalBestManager.h"
#include "Platform/MessageBoxService.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <algorithm>
#include <map>

namespace {
// ShowMember keeps quiet about an exception with this type code, because a member who is not
// booked into the meeting is an ordinary case.
constexpr uint8_t cNotBookedCode = 5;
constexpr int cLeftX = 4;

// The two columns are placed from the scaled widths: the left one also holds the first
// transponder box with its Select button beside it, which must not reach into the right column.
int ColumnWidth()
{
    return ScaleX(100);
}

int TransponderBoxWidth()
{
    return ScaleX(60);
}

int SelectButtonWidth()
{
    return ScaleX(44);
}

int RightX()
{
    // With unscaled widths the left side needs max(100, 60 + 2 + 44) = 106, so the right column
    // starts at 4 + 106 + 4 = 114. The editor is then 114 + 100 + 3 = 217 wide.
    return cLeftX + std::max(ColumnWidth(), TransponderBoxWidth() + 2 + SelectButtonWidth()) + ScaleX(4);
}

bool OnGuiThread()
{
    return KVT_ASSERT(pVisualThread && pVisualThread->AmOnVisualThread());
}

// The model's texts are Windows-1252 bytes and Qt's are Unicode; Q and Text are the two
// directions, and a text that skips them would lose its accented letters.
QString Q(const std::string& text)
{
    return FromWindows1252(text);
}

std::string Text(const QLineEdit* edit)
{
    return ToWindows1252(edit->text());
}

// The booked driver of a member; null when the meeting does not hold one.
Driver* BookedDriver(uint16_t archiveNumber)
{
    Meeting& meeting = GetMeeting();
    // The tests run before GetDriver because that throws for a member who is not booked.
    if (archiveNumber == 0 || !meeting.IsLoaded() || !meeting.IsDriverBooked(archiveNumber))
        return nullptr;
    return &meeting.GetDriver(archiveNumber);
}

// Gives the archive slot stored with the entry and not the row, as the two differ once unnamed
// slots are left out. 255 stands for no choice, the same value that the blank entries carry.
uint8_t ChosenIndex(const QComboBox* box)
{
    return box->currentIndex() < 0 ? 255 : static_cast<uint8_t>(box->currentData().toInt());
}

void SelectData(QComboBox* box, int data)
{
    // A value that is not in the list makes findData answer -1, which leaves the box without a
    // choice.
    QSignalBlocker blocker(box);
    box->setCurrentIndex(box->findData(data));
}

// Return on the search box searches, a click on the placeholder selects it.
class SearchFilter : public QObject
{
public:
    // The line edit is the parent, so the filter lives exactly as long as the box it watches.
    SearchFilter(QLineEdit* edit, TArchiveSubScr* frame) : QObject(edit), m_frame(frame)
    {
        edit->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                Guarded([this] { m_frame->SearchEditKeyDown(); });
                // The key is used up here, so Return does not also reach the box or a default
                // button.
                return true;
            }
        } else if (event->type() == QEvent::MouseButtonRelease) {
            // Done on release, because the press that came before it places the cursor and would
            // drop a selection made earlier.
            m_frame->SearchEditMouseUp();
        }
        return false;
    }

private:
    TArchiveSubScr* m_frame;
};
} // namespace

int TArchiveSubScr::EditorWidth()
{
    return RightX() + ColumnWidth() + 3;
}

// Clear works on the boxes and labels, so it has to come after Build.
TArchiveSubScr::TArchiveSubScr(QWidget* owner) : TKVTBaseScr(owner)
{
    setObjectName("ArchiveSubScr");
    Build();
    Clear();
}

TArchiveSubScr::~TArchiveSubScr()
{
    // Boxes losing the focus while they are destroyed must not reach a half-destroyed frame.
    for (QWidget* box :
         std::initializer_list<QWidget*>{m_name, m_ability, m_association, m_tr1, m_tr2, m_paid, m_exclude})
        SetOnExit(box, nullptr);
}

// The object names are more than labels for debugging: PlaceFields finds the captions by them, and
// the archive screen finds the search and paid boxes the same way. Renaming one here makes those
// lookups return null.
void TArchiveSubScr::Build()
{
    setMinimumWidth(EditorWidth());
    const int fullWidth = EditorWidth() - cLeftX - 3;
    m_mainLabel = new QLabel("Driver Details:", this);
    m_mainLabel->setObjectName("MainLabel");
    QFont bold = m_mainLabel->font();
    bold.setBold(true);
    m_mainLabel->setFont(bold);
    m_mainLabel->setGeometry(cLeftX, 4, fullWidth, 18);

    m_search = new QLineEdit(cSearchPlaceholder, this);
    m_search->setObjectName("SearchEdit");
    m_search->setMaxLength(20);
    m_search->setToolTip("Type a driver's name or archive number and press Enter to display their details");
    m_search->setGeometry(cLeftX, 28, fullWidth, cEditorBoxHeight);
    new SearchFilter(m_search, this);

    // Each caption is also kept in m_labels, so Clear and EnableEditor can grey or restore them
    // together.
    auto label = [this](const char* name, const char* caption) {
        auto* l = new QLabel(caption, this);
        l->setObjectName(name);
        l->resize(ColumnWidth(), 16);
        m_labels.push_back(l);
        return l;
    };
    auto edit = [this](const char* name, int maxLength, bool numeric) {
        auto* e = new QLineEdit(this);
        e->setObjectName(name);
        e->setMaxLength(maxLength);
        e->resize(ColumnWidth(), cEditorBoxHeight);
        if (numeric)
            SetNumericKeyFilter(e);
        return e;
    };
    auto combo = [this](const char* name) {
        auto* c = new QComboBox(this);
        c->setObjectName(name);
        c->setMaxVisibleItems(20);
        c->resize(ColumnWidth(), cEditorBoxHeight);
        return c;
    };
    label("NameLabel", "Name:");
    m_name = edit("NameEdit", 20, false);
    label("ArcNoLabel", "Archive:");
    m_archiveNoBox = new QLabel(this);
    m_archiveNoBox->setObjectName("ArchiveNoEdit");
    m_archiveNoBox->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_archiveNoBox->resize(ColumnWidth(), cEditorBoxHeight);
    label("ClassLabel", "Class:");
    m_class = combo("ClassBox");
    label("AbilityLabel", "Ability:");
    m_ability = edit("AbilityEdit", 3, true);
    label("MemberTypeLabel", "Member Type:");
    m_memberType = combo("MemberTypeBox");
    label("FormulaLabel", "Formula:");
    m_formula = combo("FormulaBox");
    // The blank entry carries 255 and F1 to F5 carry 0 to 4, so the stored value is one less than
    // the number shown.
    m_formula->addItem(" ", 255);
    for (int f = 0; f < 5; ++f)
        m_formula->addItem("F" + QString::number(f + 1), f);
    label("CarMakeLabel", "Car:");
    m_carMake = combo("CarMakeBox");
    m_govBodyLabel = label("GovBodyLabel", "BRCA:");
    m_association = edit("BRCAEdit", 11, true);
    m_trLabel = label("TrLabel", "Transponders:");
    m_tr1 = edit("TrEdit", 7, true);
    m_tr1->resize(TransponderBoxWidth(), cEditorBoxHeight);
    m_tr2 = edit("Tr2Edit", 7, true);
    m_tr2->resize(TransponderBoxWidth(), cEditorBoxHeight);
    m_selectTr = new QPushButton("Select...", this);
    m_selectTr->setObjectName("SelectTrBtn");
    m_selectTr->setToolTip("Displays a list of unregistered transponders for this driver's race");
    m_selectTr->resize(SelectButtonWidth(), cEditorBoxHeight);
    // The caption fits beside a seven-digit box only in a slightly smaller type.
    QFont small = m_selectTr->font();
    small.setPointSizeF(small.pointSizeF() - 1);
    m_selectTr->setFont(small);
    auto check = [this](const char* name, const char* caption, const char* hint) {
        auto* c = new QCheckBox(caption, this);
        c->setObjectName(name);
        c->setToolTip(hint);
        c->setLayoutDirection(Qt::RightToLeft); // the caption stands left of the box
        c->resize(ColumnWidth(), cEditorBoxHeight);
        return c;
    };
    m_paid = check("PaidCheck", "Paid:", "Has the driver paid their entrance fee?");
    m_exclude = check("ExcludeFromFinalsSortCheck", "Exclude:", "Exclude the driver from the finals?");
    label("LastRacedDateLabel", "Last Raced:");
    m_lastRaced = edit("LastRacedDateEdit", 32767, false);
    m_lastRaced->setReadOnly(true);
    m_lastRaced->setToolTip("Date the driver last booked in");
    label("PersonalBestLabel", "Personal Best:");
    m_personalBest = edit("PersonalBestEdit", 32767, false);
    m_personalBest->setReadOnly(true);
    m_personalBest->setToolTip("Drivers PB result for this class and track");
    QPalette blue = m_personalBest->palette();
    blue.setColor(QPalette::Text, Qt::blue);
    m_personalBest->setPalette(blue);

    // These handlers run when a box loses the focus. That is why the screen moves the focus before
    // a command that needs the latest text.
    SetOnExit(m_name, [this] { Guarded([this] { NameEditExit(); }); });
    SetOnExit(m_ability, [this] { Guarded([this] { AbilityEditExit(); }); });
    SetOnExit(m_association, [this] { Guarded([this] { BRCAEditExit(); }); });
    SetOnExit(m_tr1, [this] { Guarded([this] { TrEditExit(); }); });
    SetOnExit(m_tr2, [this] { Guarded([this] { Tr2EditExit(); }); });
    SetOnExit(m_paid, [this] { Guarded([this] { PaidCheckExit(); }); });
    SetOnExit(m_exclude, [this] { Guarded([this] { ExcludeFromFinalsSortCheckExit(); }); });
    // textEdited is sent for the user's typing and not for setText, so the flag stays off when the
    // code fills the box.
    connect(m_tr1, &QLineEdit::textEdited, this, [this] { m_tr1Edited = true; });
    connect(m_tr2, &QLineEdit::textEdited, this, [this] { m_tr2Edited = true; });
    // activated is sent when the user picks an entry and not when code selects one, so showing a
    // member does not write its values back.
    connect(m_class, &QComboBox::activated, this, [this] { Guarded([this] { ClassBoxChange(); }); });
    connect(m_formula, &QComboBox::activated, this, [this] { Guarded([this] { FormulaBoxChange(); }); });
    connect(m_memberType, &QComboBox::activated, this, [this] { Guarded([this] { MemberTypeBoxChange(); }); });
    connect(m_carMake, &QComboBox::activated, this, [this] { Guarded([this] { CarMakeBoxChange(); }); });
    connect(m_selectTr, &QPushButton::clicked, this, [this] { Guarded([this] { SelectTrBtnClick(); }); });
    // A first layout, so the boxes have places before ActivateScreen reads the settings. Paid and
    // exclude are the two fields left out.
    PlaceFields(GetEditorLayout(EditorFieldUse{true, true, true, true, true, false, false, true}));
}

// Each of the three may be empty and is tested before its call. An editor without the new-member
// callback does not offer to create one from a search.
void TArchiveSubScr::SetCallbacks(MemberChosen chosen, DetailsChanged changed, NewMemberRequested newMember)
{
    m_chosen = std::move(chosen);
    m_changed = std::move(changed);
    m_newRequested = std::move(newMember);
}

void TArchiveSubScr::SetCaption(const char* caption)
{
    m_mainLabel->setText(Q(caption));
}

// The settings are read again at each activation, so a field switched on or off meanwhile appears
// or goes. Paid and exclude also need the meeting mode, since both flags belong to a booked
// driver.
void TArchiveSubScr::ActivateScreen()
{
    m_govBodyLabel->setText(Q(std::string(Region::GetString(eRegionNationalBody)) + ":"));
    const Settings& settings = Settings::Get();
    EditorFieldUse use;
    use.memberType = settings.GetDisplayMemberType() != 0;
    use.carMake = settings.GetDisplayCarMake() != 0;
    use.transponders = settings.UsesPersonalTransponders();
    use.formula = settings.GetDisplayFormula() != 0;
    use.association = settings.GetDisplayAssociationNumber() != 0;
    use.paid = settings.GetDisplayPaid() != 0 && m_meetingMode;
    use.exclude = settings.GetDisplayExcludeFromFinals() != 0 && m_meetingMode;
    use.personalBest = settings.GetDisplayPersonalBests() != 0;
    PlaceFields(GetEditorLayout(use));
}

// Goes through the whole table of fields and not just through the layout, because a field missing
// from the layout must be hidden. A new field needs an entry in this table, and an optional one
// also in the tab table below.
void TArchiveSubScr::PlaceFields(const EditorLayout& layout)
{
    struct Parts
    {
        const char* label;
        std::vector<QWidget*> boxes;
    };
    const std::map<EditorField, Parts> parts = {
        {EditorField::Name, {"NameLabel", {m_name}}},
        {EditorField::Class, {"ClassLabel", {m_class}}},
        {EditorField::MemberType, {"MemberTypeLabel", {m_memberType}}},
        {EditorField::CarMake, {"CarMakeLabel", {m_carMake}}},
        {EditorField::Transponders, {"TrLabel", {m_tr1, m_selectTr, m_tr2}}},
        {EditorField::ArchiveNo, {"ArcNoLabel", {m_archiveNoBox}}},
        {EditorField::Ability, {"AbilityLabel", {m_ability}}},
        {EditorField::Formula, {"FormulaLabel", {m_formula}}},
        {EditorField::Association, {"GovBodyLabel", {m_association}}},
        {EditorField::Paid, {nullptr, {m_paid}}},
        {EditorField::Exclude, {nullptr, {m_exclude}}},
        {EditorField::LastRaced, {"LastRacedDateLabel", {m_lastRaced}}},
        {EditorField::PersonalBest, {"PersonalBestLabel", {m_personalBest}}},
    };
    for (const auto& [field, part] : parts) {
        const EditorFieldPlace* place = nullptr;
        for (const EditorFieldPlace& p : layout.places) {
            if (p.field == field)
                place = &p;
        }
        // The two check boxes carry their own caption and have no label, so a null name is an
        // expected case.
        QLabel* label = part.label ? findChild<QLabel*>(part.label) : nullptr;
        if (label)
            label->setVisible(place != nullptr);
        for (QWidget* box : part.boxes)
            box->setVisible(place != nullptr);
        if (!place)
            continue;
        int x = place->column == 0 ? cLeftX : RightX();
        if (label)
            label->move(x, place->top);
        int boxTop = place->top + cEditorLabelToBox;
        // The one field with three widgets: first box and button side by side, and the second box
        // 26 lower, in the room that the layout left for it.
        if (field == EditorField::Transponders) {
            m_tr1->move(x, boxTop);
            m_selectTr->move(x + m_tr1->width() + 2, boxTop);
            m_tr2->move(x, boxTop + cEditorSecondBoxStep);
        } else {
            part.boxes.front()->move(x, boxTop);
        }
    }
    setMinimumHeight(layout.minimumHeight);

    // Tab order: search, name, class, archive, ability, then the optional fields in turn.
    std::map<EditorField, std::vector<QWidget*>> tabs = {{EditorField::MemberType, {m_memberType}},
                                                         {EditorField::CarMake, {m_carMake}},
                                                         {EditorField::Transponders, {m_tr1, m_selectTr, m_tr2}},
                                                         {EditorField::Formula, {m_formula}},
                                                         {EditorField::Association, {m_association}},
                                                         {EditorField::Paid, {m_paid}},
                                                         {EditorField::Exclude, {m_exclude}}};
    std::vector<QWidget*> order{m_search, m_name, m_class, m_ability};
    for (EditorField field : layout.tabOrder)
        for (QWidget* box : tabs[field])
            order.push_back(box);
    // setTabOrder links just two widgets, so the whole order is made as a chain of neighbours.
    for (size_t i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

// ---- Modes --------------------------------------------------------------------------------

void TArchiveSubScr::EmptyFields()
{
    // Empties what is shown but leaves the member number and the flags alone; a caller that ends
    // the editing must reset those itself, as Clear does.
    for (QLineEdit* edit : {m_name, m_ability, m_association, m_tr1, m_tr2, m_lastRaced, m_personalBest})
        edit->clear();
    m_archiveNoBox->clear();
    for (QComboBox* box : {m_class, m_memberType, m_formula, m_carMake}) {
        QSignalBlocker blocker(box);
        box->setCurrentIndex(-1);
    }
    m_paid->setChecked(false);
    m_exclude->setChecked(false);
}

// Goes back to searching. Number and flags are reset before the focus moves, because leaving a box
// runs its exit handler, which would otherwise work on the old member with the boxes already
// emptied.
void TArchiveSubScr::Clear()
{
    OnGuiThread();
    EmptyFields();
    m_archiveNo = 0;
    m_newMember = false;
    m_tr1Edited = false;
    m_tr2Edited = false;
    m_search->setEnabled(true);
    m_search->setText(cSearchPlaceholder);
    m_search->selectAll();
    // The focus goes to the search box just when it was inside this frame, so clearing the editor
    // does not take it from the list or another window part.
    QWidget* focused = QApplication::focusWidget();
    if (focused && (focused == this || focused->parentWidget() == this))
        m_search->setFocus();
    for (QWidget* box : std::initializer_list<QWidget*>{m_name, m_ability, m_tr1, m_tr2, m_association, m_class,
                                                        m_memberType, m_formula, m_carMake})
        DisableControl(box);
    for (QWidget* control : std::initializer_list<QWidget*>{m_selectTr, m_paid, m_exclude})
        control->setEnabled(false);
    for (QLabel* label : m_labels)
        label->setEnabled(false);
}

// Opens the boxes but puts no member values in them. It refills the lists and resets their
// choices, so a caller has to select the member's class, formula, make and type after this call.
void TArchiveSubScr::EnableEditor(bool newMember, uint16_t archiveNumber)
{
    OnGuiThread();
    m_newMember = newMember;
    m_archiveNo = archiveNumber;
    m_tr1Edited = false;
    m_tr2Edited = false;
    for (QWidget* box : std::initializer_list<QWidget*>{m_name, m_ability, m_tr1, m_tr2, m_association, m_class,
                                                        m_memberType, m_formula, m_carMake})
        EnableControl(box);
    for (QWidget* control : std::initializer_list<QWidget*>{m_archiveNoBox, m_selectTr, m_paid, m_exclude})
        control->setEnabled(true);
    for (QLabel* label : m_labels)
        label->setEnabled(true);
    // The focus moves before the search box is disabled; Qt would otherwise pass it on to a widget
    // of its own choosing.
    if (m_search->hasFocus())
        m_name->setFocus();
    m_search->setEnabled(false);
    m_search->setText(cSearchPlaceholder);
    FillLists();
    SelectData(m_formula, 255);
}

// Unnamed slots get no row, so each entry carries its slot number: with just classes 0 and 3
// named, rows 0 and 1 hold 0 and 3. The signals are blocked because clearing and adding change the
// current row.
void TArchiveSubScr::FillLists()
{
    Archive& archive = GetArchive();
    QSignalBlocker classBlocker(m_class);
    QSignalBlocker typeBlocker(m_memberType);
    QSignalBlocker carBlocker(m_carMake);
    m_class->clear();
    m_memberType->clear();
    m_carMake->clear();
    // Type and make start with a blank entry of value 255, so a member may have none. The class
    // list has no such entry and starts without a choice instead.
    m_memberType->addItem("", 255);
    m_carMake->addItem("", 255);
    std::vector<std::pair<QString, int>> carMakes;
    for (uint8_t i = 0; i < 20; ++i) {
        const char* className = archive.GetClass(i).GetName();
        if (className[0])
            m_class->addItem(Q(className), i);
        const char* type = archive.GetMemberType(i).GetName();
        if (type[0])
            m_memberType->addItem(Q(type), i);
        const char* make = archive.GetCarMake(i).GetName();
        if (make[0])
            carMakes.emplace_back(Q(make), i);
    }
    // Sorted by text without regard to case. The sort is stable, so makes that compare equal stay
    // in slot order.
    std::stable_sort(carMakes.begin(), carMakes.end(), [](const auto& a, const auto& b) {
        return QString::compare(a.first, b.first, Qt::CaseInsensitive) < 0;
    });
    for (const auto& [text, index] : carMakes)
        m_carMake->addItem(text, index);
    m_class->setCurrentIndex(-1);
    m_memberType->setCurrentIndex(0);
    m_carMake->setCurrentIndex(0);
}

// The answer tells whether a stored member is on display. Zero clears the editor and gives false,
// and an unknown number does the same after a message.
bool TArchiveSubScr::ShowMember(uint16_t archiveNumber)
{
    OnGuiThread();
    EmptyFields();
    if (archiveNumber == 0) {
        Clear();
        return false;
    }
    bool shown = false;
    try {
        Archive& archive = GetArchive();
        const ArchiveMember& member = archive.GetMember(archiveNumber);
        // Comes before the boxes are filled, since it resets the lists, and before the
        // transponders are shown, since those read the member number it sets.
        EnableEditor(false, archiveNumber);
        m_archiveNoBox->setText(QString::number(archiveNumber));
        m_name->setText(Q(member.GetName()));
        m_ability->setText(QString::number(member.GetAbility()));
        m_association->setText(QString::number(member.GetAssociationNumber()));
        ShowTransponder1();
        ShowTransponder2();
        SelectData(m_class, member.GetClass());
        SelectData(m_formula, member.GetFormula());
        SelectData(m_carMake, member.GetCarMake());
        SelectData(m_memberType, member.GetMemberType());
        m_lastRaced->setText(Q(LastRacedText(member.GetLastRaced())));
        // Set before the remaining lookups, because they may throw although the member is already
        // on display. A member who is not booked still counts as shown.
        shown = true;
        const char* className = archive.GetClassName(member.GetClass());
        // A personal best is looked up by name, track and class name, so it is skipped when the
        // name or class is empty. Without a meeting the track is 0.
        if (member.GetName()[0] && className && className[0]) {
            const Meeting& meeting = GetMeeting();
            uint8_t track = meeting.IsLoaded() ? meeting.GetTrackNumber() : 0;
            if (PersonalBestResultRef best = GetPersonalBestManager().GetDriverBest(member.GetName(), track, className))
                m_personalBest->setText(Q(PersonalBestText(best->GetLaps(), best->GetTime())));
        }
        // Last in the block on purpose: for a member who is not booked this throws, and the
        // statements after it would be skipped. Both check boxes then stay unticked, as
        // EmptyFields left them.
        const Driver& driver = GetMeeting().GetDriver(archiveNumber);
        m_paid->setChecked(driver.GetPaid());
        m_exclude->setChecked(driver.GetExcludeFromFinals());
    } catch (UnknownMemberException& e) {
        Clear();
        e.Show();
    } catch (KVTException& e) {
        if (e.GetTypeCode() != cNotBookedCode)
            e.Show();
    }
    return shown;
}

// The text boxes are not emptied, which is what makes a copy of the shown member possible. Until
// AddMember succeeds the new-member flag keeps the exit handlers from writing to the archive.
void TArchiveSubScr::NewMember()
{
    OnGuiThread();
    Archive& archive = GetArchive();
    uint16_t number = archive.GetFreeNumber();
    // A copy takes the shown member's own first transponder, not the meeting-only one.
    if (BracketedTransponder(Text(m_tr1)) != 0 && archive.MemberExists(m_archiveNo))
        m_tr1->setText(QString::number(archive.GetMember(m_archiveNo).GetTransponder1()));
    // A loan in brackets had raised the limit to nine characters; the plain number goes back to
    // seven.
    m_tr1->setMaxLength(7);
    m_archiveNoBox->setText(QString::number(number));
    // A search that found nobody leaves its text here as the new name. It has to be read before
    // EnableEditor, which puts the placeholder back.
    if (m_search->text() != cSearchPlaceholder)
        m_name->setText(m_search->text());
    EnableEditor(true, number);
    m_name->setFocus();
}

// All the numbers are checked before the archive is touched, so bad input leaves it unchanged. For
// the ability, empty text counts as 0, while "300" is over 255 and throws.
void TArchiveSubScr::AddMember()
{
    OnGuiThread();
    int64_t ability = ReadBoxNumber(Text(m_ability));
    if (ability < 0 || ability > 255)
        throw InvalidValueException("ability", Text(m_ability).c_str());
    uint64_t association = 0;
    if (!ReadBoxNumber64(Text(m_association), association))
        throw InvalidValueException("association number", Text(m_association).c_str());
    int64_t tr1 = ReadBoxNumber(Text(m_tr1));
    if (tr1 < 0)
        throw InvalidValueException("transponder number", Text(m_tr1).c_str());
    int64_t tr2 = ReadBoxNumber(Text(m_tr2));
    if (tr2 < 0)
        throw InvalidValueException("transponder number", Text(m_tr2).c_str());
    ArchiveMember member(m_archiveNo, Text(m_name).c_str(), ChosenIndex(m_class), ChosenIndex(m_formula),
                         static_cast<uint8_t>(ability), ChosenIndex(m_carMake), ChosenIndex(m_memberType),
                         static_cast<uint32_t>(tr1), static_cast<uint32_t>(tr2), association);
    Archive& archive = GetArchive();
    try {
        // The first try refuses duplicates. If the user says Yes to the question, the same member
        // is added again with the second argument true; any other answer passes the exception on,
        // and the screen leaves the input standing.
        archive.AddMember(member, false);
    } catch (DuplicateMemberException& e) {
        if (e.Show() != IDYES)
            throw;
        archive.AddMember(member, true);
    }
    // Reached after a successful add; from here on the exit handlers write to the stored member.
    m_newMember = false;
}

void TArchiveSubScr::DeleteMember()
{
    OnGuiThread();
    if (IsExisting())
        GetArchive().DeleteMember(m_archiveNo);
}

uint32_t TArchiveSubScr::GetMeetingTransponder() const
{
    // The brackets in the box are what marks a loan: "(42)" gives 42, while a plain 42 is the
    // member's own number and gives 0.
    return BracketedTransponder(Text(m_tr1));
}

// ---- Fields -------------------------------------------------------------------------------

void TArchiveSubScr::FocusBox(QWidget* box)
{
    if (box->isVisible() && box->isEnabled())
        box->setFocus();
}

// The common end of a refused input: show the reason, put the stored value back and return to the
// box. The order keeps the wrong text visible behind the message while it is read.
void TArchiveSubScr::Refused(KVTException& e, QWidget* box, const std::function<void()>& restore)
{
    e.Show();
    try {
        restore();
    } catch (KVTException&) {
        // The member went away meanwhile: the box keeps its text.
    }
    FocusBox(box);
}

// The capitals are set for a new member too, so AddMember later reads the finished name. Writing
// to the archive and telling the list happen just for a stored member.
void TArchiveSubScr::NameEditExit()
{
    std::string name = CapitaliseWords(Text(m_name));
    m_name->setText(Q(name));
    if (IsExisting()) {
        GetArchive().GetMember(m_archiveNo).SetName(name.c_str());
        if (m_changed)
            m_changed();
    }
}

void TArchiveSubScr::AbilityEditExit()
{
    if (!IsExisting())
        return;
    // Looked up outside the try block, because the handler needs the member to put the old ability
    // back.
    ArchiveMember& member = GetArchive().GetMember(m_archiveNo);
    try {
        int64_t ability = ReadBoxNumber(Text(m_ability));
        if (ability < 0 || ability > 255)
            throw InvalidValueException("ability", Text(m_ability).c_str());
        member.SetAbility(static_cast<uint8_t>(ability));
    } catch (KVTException& e) {
        Refused(e, m_ability, [&] { m_ability->setText(QString::number(member.GetAbility())); });
    }
}

// The class is reported through m_changed as the name is, so the list's row follows; formula, type
// and make are stored without that call.
void TArchiveSubScr::ClassBoxChange()
{
    if (!IsExisting())
        return;
    GetArchive().GetMember(m_archiveNo).SetClass(ChosenIndex(m_class));
    if (m_changed)
        m_changed();
}

void TArchiveSubScr::FormulaBoxChange()
{
    if (IsExisting())
        GetArchive().GetMember(m_archiveNo).SetFormula(ChosenIndex(m_formula));
}

void TArchiveSubScr::MemberTypeBoxChange()
{
    if (IsExisting() && m_memberType->currentIndex() >= 0)
        GetArchive().GetMember(m_archiveNo).SetMemberType(ChosenIndex(m_memberType));
}

void TArchiveSubScr::CarMakeBoxChange()
{
    if (IsExisting() && m_carMake->currentIndex() >= 0)
        GetArchive().GetMember(m_archiveNo).SetCarMake(ChosenIndex(m_carMake));
}

// Works like the ability box but reads 64 bits, as an association number may be longer than 32
// bits allow.
void TArchiveSubScr::BRCAEditExit()
{
    if (!IsExisting())
        return;
    ArchiveMember& member = GetArchive().GetMember(m_archiveNo);
    try {
        uint64_t number = 0;
        if (!ReadBoxNumber64(Text(m_association), number))
            throw InvalidValueException("association number", Text(m_association).c_str());
        member.SetAssociationNumber(number);
    } catch (KVTException& e) {
        Refused(e, m_association, [&] { m_association->setText(QString::number(member.GetAssociationNumber())); });
    }
}

// Untouched text is skipped. Otherwise just passing through the box would store the number again
// and could repeat the question about a transponder already in use.
void TArchiveSubScr::TrEditExit()
{
    if (!m_tr1Edited)
        return;
    int64_t number = ReadBoxNumber(Text(m_tr1));
    if (number < 0) {
        InvalidValueException e("transponder number", Text(m_tr1).c_str());
        Refused(e, m_tr1, [this] { ShowTransponder1(); });
        return;
    }
    // False stores the number with the archive member and not as a loan for this meeting.
    SetTransponder1(static_cast<uint32_t>(number), false);
}

void TArchiveSubScr::Tr2EditExit()
{
    if (!m_tr2Edited)
        return;
    int64_t number = ReadBoxNumber(Text(m_tr2));
    if (number < 0) {
        InvalidValueException e("transponder number", Text(m_tr2).c_str());
        Refused(e, m_tr2, [this] { ShowTransponder2(); });
        return;
    }
    SetTransponder2(static_cast<uint32_t>(number));
}

// Shows what is stored, which also makes it the way to undo a refused input. A booked driver's
// loan hides the member's own number: with 1234567 stored and 42 on loan the box reads "(42)" and
// is locked, so the loan cannot be overwritten by typing.
void TArchiveSubScr::ShowTransponder1()
{
    m_tr1->clear();
    m_tr1->setMaxLength(7);
    if (m_archiveNo != 0) {
        try {
            const ArchiveMember& member = GetArchive().GetMember(m_archiveNo);
            m_tr1->setText(QString::number(member.GetTransponder1()));
            EnableControl(m_tr1);
            Driver* driver = BookedDriver(m_archiveNo);
            if (driver && driver->GetMeetingTransponder() != 0) {
                // The brackets do not count against the seven digits.
                m_tr1->setMaxLength(9);
                m_tr1->setText("(" + QString::number(driver->GetMeetingTransponder()) + ")");
                DisableControl(m_tr1);
            }
        } catch (KVTException&) {
            m_tr1->clear();
        }
    }
    // The box now matches the stored number, so leaving it must not write.
    m_tr1Edited = false;
}

void TArchiveSubScr::ShowTransponder2()
{
    m_tr2->clear();
    if (m_archiveNo != 0) {
        try {
            m_tr2->setText(QString::number(GetArchive().GetMember(m_archiveNo).GetTransponder2()));
            EnableControl(m_tr2);
        } catch (KVTException&) {
            m_tr2->clear();
        }
    }
    m_tr2Edited = false;
}

// True means the number may be stored. Zero, a member who is not booked and a driver whose race is
// 255 need no check. When the number is taken, Yes accepts it all the same; otherwise the box is
// put back, gets the focus and the answer is false.
bool TArchiveSubScr::CheckTransponderInRace(uint32_t transponder, QLineEdit* box, const std::function<void()>& reshow)
{
    Driver* driver = BookedDriver(m_archiveNo);
    if (transponder == 0 || !driver || driver->GetRace() == 255)
        return true;
    try {
        GetMeeting().CheckTransponderFree(static_cast<int32_t>(transponder), driver->GetRace(), m_archiveNo);
    } catch (TransponderAlreadyInUseException& e) {
        if (e.Show() != IDYES) {
            reshow();
            FocusBox(box);
            return false;
        }
    }
    return true;
}

// With meetingOnly the number goes to the booked driver and the archive keeps its own. For a new
// member nothing is stored here, since AddMember reads the box later. The box itself is not
// rewritten on success, so callers that did not take the number from it must show it again.
void TArchiveSubScr::SetTransponder1(uint32_t transponder, bool meetingOnly)
{
    OnGuiThread();
    if (IsExisting()) {
        try {
            if (CheckTransponderInRace(transponder, m_tr1, [this] { ShowTransponder1(); })) {
                if (!meetingOnly)
                    GetArchive().GetMember(m_archiveNo).SetTransponder1(transponder);
                else if (Driver* driver = BookedDriver(m_archiveNo))
                    driver->SetMeetingTransponder(transponder);
            }
        } catch (KVTException& e) {
            Refused(e, m_tr1, [this] { ShowTransponder1(); });
        }
    }
    m_tr1Edited = false;
}

void TArchiveSubScr::SetTransponder2(uint32_t transponder)
{
    OnGuiThread();
    // The second transponder has no loan form, so the archive member is the one place it is
    // written to.
    if (IsExisting()) {
        try {
            if (CheckTransponderInRace(transponder, m_tr2, [this] { ShowTransponder2(); }))
                GetArchive().GetMember(m_archiveNo).SetTransponder2(transponder);
        } catch (KVTException& e) {
            Refused(e, m_tr2, [this] { ShowTransponder2(); });
        }
    }
    m_tr2Edited = false;
}

void TArchiveSubScr::PaidCheckExit()
{
    try {
        GetMeeting().GetDriver(m_archiveNo).SetPaid(m_paid->isChecked());
    } catch (KVTException&) {
        // A member not booked in has no paid flag.
    }
}

void TArchiveSubScr::ExcludeFromFinalsSortCheckExit()
{
    try {
        GetMeeting().GetDriver(m_archiveNo).SetExcludeFromFinals(m_exclude->isChecked());
    } catch (KVTException&) {
        // A member not booked in has no exclusion.
    }
}

// The dialog takes its last four arguments as start values and changes them to the user's choice.
// A cancelled dialog changes nothing, as the values are used after it was accepted.
void TArchiveSubScr::SelectTrBtnClick()
{
    OnGuiThread();
    Meeting& meeting = GetMeeting();
    Archive& archive = GetArchive();
    Driver* driver = BookedDriver(m_archiveNo);
    std::vector<UnknownResult*> results;
    if (driver && driver->GetRace() != 255)
        meeting.GetUnknownResultsOfRace(driver->GetRace(), results);
    uint32_t transponder = 0;
    bool assignToSecond = false;
    if (archive.MemberExists(m_archiveNo)) {
        const ArchiveMember& member = archive.GetMember(m_archiveNo);
        transponder = member.GetTransponder1();
        // The second place is proposed when the first is taken and the second still free, so an
        // existing number is not replaced by accident.
        assignToSecond = member.GetTransponder1() != 0 && member.GetTransponder2() == 0;
    }
    uint32_t loan = driver ? driver->GetMeetingTransponder() : 0;
    uint32_t previousLoan = loan;
    uint32_t resultsTransponder = 0;
    if (!PROGRAM_DIALOG(TransponderSelectDlg).Execute(results, assignToSecond, transponder, resultsTransponder, loan))
        return;
    // Results already recorded under an unknown transponder are given to the member first. An
    // error here is shown but does not stop the transponder from being stored.
    if (resultsTransponder != 0) {
        if (IsExisting()) {
            try {
                meeting.AssignUnknownResults(m_archiveNo, resultsTransponder);
            } catch (KVTException& e) {
                e.Show();
            }
        }
        if (m_changed)
            m_changed();
    }
    // One case is taken, in this order: a transponder of the member's own, a loan, or a loan that
    // was there before and is now gone. The last one stores 0 to clear it.
    if (transponder != 0) {
        if (assignToSecond) {
            SetTransponder2(transponder);
            ShowTransponder2();
        } else {
            SetTransponder1(transponder, false);
            ShowTransponder1();
        }
    } else if (loan != 0) {
        SetTransponder1(loan, true);
        ShowTransponder1();
    } else if (previousLoan != 0) {
        SetTransponder1(0, true);
        ShowTransponder1();
    }
}

// ---- Searching ----------------------------------------------------------------------------

void TArchiveSubScr::ChooseFound(const std::vector<uint16_t>& numbers)
{
    // One hit is taken without asking, several open the selection dialog, and none leaves 0, which
    // ends the call. The number is an int because the dialog's answer is also tested for -1.
    int number = 0;
    bool copy = false;
    if (numbers.size() == 1) {
        number = numbers.front();
    } else if (numbers.size() > 1) {
        MemberSelectResult result =
            PROGRAM_DIALOG(MemberSelectDlg).SelectMember(numbers, static_cast<bool>(m_newRequested));
        number = result.archiveNumber;
        copy = result.copyToNewMember != 0;
    }
    if (number == 0 || number == -1)
        return;
    // The member is shown before the copy is asked for, because the new member is built from the
    // texts then in the boxes.
    if (m_chosen)
        m_chosen(static_cast<uint16_t>(number));
    if (copy && m_newRequested)
        m_newRequested();
}

void TArchiveSubScr::SearchEditKeyDown()
{
    OnGuiThread();
    std::string text = Text(m_search);
    // Return on the untouched box searches for nothing (not for the placeholder's words).
    if (m_search->text() == cSearchPlaceholder)
        return;
    MemberSearch search = ParseMemberSearch(text);
    Archive& archive = GetArchive();
    try {
        std::vector<uint16_t> numbers;
        switch (search.kind) {
        case MemberSearch::Kind::ArchiveNumber:
            // The result is not used; the call is made for the exception that an unknown number
            // throws, which leads to the offer below.
            archive.GetMember(search.archiveNumber);
            numbers.push_back(search.archiveNumber);
            break;
        case MemberSearch::Kind::AssociationNumber:
            archive.FindMembersByAssociationNumber(search.associationNumber, numbers);
            break;
        case MemberSearch::Kind::Name:
            archive.FindMembersByName(search.name.c_str(), numbers);
            break;
        }
        ChooseFound(numbers);
    } catch (UnknownMemberException& e) {
        if (e.AskCreateMember() != IDYES || !m_newRequested)
            return;
        // Must run before the boxes are filled: it starts the new member and copies the search
        // text into the name box. For a number that text is no name, so the cases below clear it
        // again.
        m_newRequested();
        switch (search.kind) {
        case MemberSearch::Kind::Name:
            m_name->setText(Q(search.name));
            break;
        case MemberSearch::Kind::AssociationNumber:
            m_name->clear();
            m_association->setText(QString::number(search.associationNumber));
            break;
        case MemberSearch::Kind::ArchiveNumber:
            m_name->clear();
            // The number asked for replaces the free one: a search for 500 creates member 500. The
            // flag is tested because the callback may have declined, for instance without a loaded
            // archive.
            if (m_newMember) {
                m_archiveNo = search.archiveNumber;
                m_archiveNoBox->setText(QString::number(m_archiveNo));
            }
            break;
        }
    }
}

void TArchiveSubScr::SearchEditMouseUp()
{
    // Selecting the placeholder lets the first key replace it, while a text typed by the user
    // keeps its cursor position.
    if (m_search->text() == cSearchPlaceholder)
        m_search->selectAll();
}
