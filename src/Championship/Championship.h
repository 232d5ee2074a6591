#pragma once
// The program's one championship: the rules that turn meetings' standings into points, one
// points table per archive class and one per class and formula, the archive whose members it
// scores, and the document life cycle of its file (kch), which stores the archive's path
// relative to itself. It has no lock: the screens and the meeting's results publishing use it
// on the GUI thread. Printing and broadcasting go through the installed records output and
// broadcast (Model/OutputServices.h).
#include "Archive/DocumentNotifications.h"
#include "Championship/ChampTable.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class BinaryReader;
class BinaryWriter;
class Driver;
class Meeting;
struct OutputDestination;

constexpr uint8_t cMaxChampClasses = 20;
constexpr uint8_t cMaxChampFormulas = 5;
constexpr uint8_t cMaxChampMemberTypes = 20;
constexpr size_t cChampDescriptionSize = 65;
constexpr size_t cChampFileNameSize = 1025;

enum ChampTieBreak : uint8_t
{
    eChampTieBreakNone = 0,
    eChampTieBreakCountback = 1,
    eChampTieBreakBestPoints = 2
};

// The screen's choice texts: "None", "Countback (to dropped scores)", "Best Points (...)".
const char* GetChampTieBreakChoiceText(uint8_t tieBreak);

// One table handed to the results output or the broadcast.
struct PrintableChampTable
{
    char title[100] = {};
    ChampTable* table = nullptr;
    uint8_t formula = 0; // 0 class table, 1 formula table
};

class Championship
{
public:
    // true = saved or cleared, false = modified.
    using StateCallback = DocumentNotifications::StateCallback;
    using SaveQueryCallback = DocumentNotifications::SaveQueryCallback;
    // (championship that last set the abilities, this championship), both without folders;
    // true = update the abilities.
    using AbilitiesQuestionCallback = std::function<bool(const char* abilitiesFrom, const char* loaded)>;

    Championship();
    Championship(const Championship&) = delete;
    Championship& operator=(const Championship&) = delete;

    // ---- Rules ---------------------------------------------------------------------------
    void SetDescription(const char* text);
    void SetArchiveFileName(const char* text);
    void SetPointsForQualifying(uint8_t flag);
    void SetPointsForFinals(uint8_t flag);
    void SetTQPoint(uint8_t flag);
    void SetAFinalWinPoint(uint8_t flag);
    // 0 qualifying, 1 finals, other both.
    void SetPointsFor(uint8_t choice);
    void SetNumberOfRounds(uint8_t rounds);
    void SetRoundsToCount(uint8_t rounds);
    void SetTieBreak(uint8_t tieBreak);
    void SetLegMode(uint8_t mode);
    void SetUpdateAbilities(uint8_t flag);
    void SetMemberTypes(const uint8_t flags[cMaxChampMemberTypes]);
    void SetClassPointsForWinner(uint8_t classIndex, uint8_t points);
    void SetFormulaPointsForWinner(uint8_t classIndex, uint8_t formula, uint8_t points);

    const char* GetDescription() const { return m_description; }
    const char* GetArchiveFileName() const { return m_archiveFileName; }
    bool HasArchiveFileName() const { return m_archiveFileName[0] != '\0'; }
    uint8_t GetPointsForQualifying() const { return m_pointsForQualifying; }
    uint8_t GetPointsForFinals() const { return m_pointsForFinals; }
    uint8_t GetTQPoint() const { return m_tqPoint; }
    uint8_t GetAFinalWinPoint() const { return m_aFinalPoint; }
    uint8_t GetNumberOfRounds() const { return m_numberOfRounds; }
    uint8_t GetRoundsToCount() const { return m_roundsToCount; }
    uint8_t GetRoundsAdded() const { return m_roundsAdded; }
    uint8_t GetTieBreak() const { return m_tieBreak; }
    uint8_t GetLegMode() const { return m_legMode; }
    uint8_t GetUpdateAbilities() const { return m_updateAbilities; }
    void GetMemberTypes(uint8_t flags[cMaxChampMemberTypes]) const;
    const char* GetFileName() const { return m_fileName; }
    bool HasFileName() const { return m_fileName[0] != '\0'; }
    DocumentState GetState() const { return m_state; }
    bool IsLoaded() const { return m_state != eDocumentNotLoaded; }
    bool IsModified() const { return m_state == eDocumentModified; }

    // ---- Tables ----------------------------------------------------------------------------
    ChampTable& GetClassTable(uint8_t classIndex);
    ChampTable& GetFormulaTable(uint8_t classIndex, uint8_t formula);
    bool HasClassTables() const;
    bool HasFormulaTables() const;
    // "Best %i Rounds To Count. Tie Break: " and the tie break's name.
    std::string GetRulesText() const;
    void GetClassTablesForPrint(std::vector<PrintableChampTable>& tables);
    void GetFormulaTablesForPrint(std::vector<PrintableChampTable>& tables);

    // ---- Points, standings and abilities ---------------------------------------------------
    void AddPoints(uint8_t round, uint8_t updateAbilities, uint8_t legMode);
    // Leg mode 2 with a meeting of several final rounds: one championship round per leg.
    bool ScoresPerLeg(const Meeting& meeting) const;
    void AddClassTablesRound(Meeting& meeting, uint8_t round);
    void AddFormulaTablesRound(Meeting& meeting, uint8_t round);
    void AddTableRound(Meeting& meeting, ChampTable& table, uint8_t classIndex, uint8_t formula, uint8_t round);
    // A leg's non-runner scores the last place of his own final, counting the finals above it.
    void AdjustLegPoints(const std::vector<Driver*>& legDrivers, uint8_t legRound, const Driver& driver,
                         int16_t pointsForWinner, uint16_t& points) const;
    void SetDriverPoints(uint16_t member, uint16_t points, uint8_t round, ChampTable& table);
    uint16_t GetMaxPointsPerRound(const ChampTable& table) const;
    uint8_t GetAbility(const ChampTable& table, uint16_t member) const;
    void UpdateAbilities();

    // ---- Document ----------------------------------------------------------------------------
    void Clear(bool passOn);
    void Reset(bool passOn);
    void New();
    void SetFileName(const char* fileName, bool passOn);
    void SetModified();
    void SetSaved();
    static void SetStateCallback(StateCallback callback);
    static void SetSaveQueryCallback(SaveQueryCallback callback);
    static void SetAbilitiesQuestionCallback(AbilitiesQuestionCallback callback);

    // ---- Files -------------------------------------------------------------------------------
    void Save(const char* fileName);
    void SaveIfModified();
    // Replaces the file atomically: a failed save keeps the old one.
    void SaveToFile(const char* fileName);
    // As Archive::Load: checked before the clear; a failed load keeps the meeting's link.
    void Load(const char* fileName, bool passOn);
    // The archive's path is written relative to, and read against, the championship file.
    void Write(const char* fileName, BinaryWriter& writer) const;
    void Read(const char* fileName, BinaryReader& reader);
    uint32_t GetSavedSize() const;

    // ---- Output ------------------------------------------------------------------------------
    // Nothing without a championship. The broadcast destination only broadcasts; any other
    // prints and, while connected, broadcasts every table too. Answers the output's flag.
    bool Print(const OutputDestination& destination, bool classTables, bool formulaTables, bool bestToWorst);
    void Broadcast();
    bool TryBroadcast();

    // Connects the championship to the archive and the meeting: the archive's file name passed
    // on, a new meeting resetting the championship, a meeting load loading its championship.
    static void InstallHooks();

private:
    char m_description[cChampDescriptionSize] = {};
    char m_archiveFileName[cChampFileNameSize] = {};
    uint8_t m_pointsForQualifying = 0;
    uint8_t m_pointsForFinals = 1;
    uint8_t m_tqPoint = 0;
    uint8_t m_aFinalPoint = 0;
    uint8_t m_numberOfRounds = 0;
    uint8_t m_roundsToCount = 0;
    uint8_t m_roundsAdded = 0;
    uint8_t m_tieBreak = eChampTieBreakBestPoints;
    uint8_t m_legMode = 1;
    uint8_t m_updateAbilities = 1;
    ChampTable m_classTables[cMaxChampClasses];
    ChampTable m_formulaTables[cMaxChampClasses][cMaxChampFormulas];
    uint8_t m_memberTypes[cMaxChampMemberTypes] = {};
    char m_fileName[cChampFileNameSize] = {};
    DocumentState m_state = eDocumentNotLoaded;
    DocumentChangeOwner<Championship> m_changeOwner{this};
};

// The program's one championship, built on first use.
Championship& GetChampionship();
