#pragma once
// The program's command line: --help, --version and at most one file to open.
#include <QString>
#include <QStringList>

struct CommandLineRequest
{
    enum class Action
    {
        Run,     // start the window, opening `file` when it is not empty
        Help,    // print `text` to standard output and end with 0
        Version, // likewise
        Error    // print `text` to standard error and end with 1
    };
    Action action = Action::Run;
    QString text;
    QString file;
};

// `arguments` as the application holds them (the program first, Qt's own options removed).
CommandLineRequest ParseCommandLine(const QStringList& arguments);

// What a file on the command line opens, by its extension without regard to case.
enum class CommandLineFileKind
{
    Meeting,      // .kmt, .ktp
    Archive,      // .kar
    Championship, // .kch
    Unknown
};
CommandLineFileKind CommandLineFileKindOf(const QString& path);
// The message for a file that cannot be opened: missing, or of a type the program does not open.
QString CommandLineFileProblem(const QString& path);
