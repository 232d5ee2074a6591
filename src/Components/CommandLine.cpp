/*
 * Turns the program's arguments into a request for the caller to carry out, and checks a file path
 * before it is opened. Parsing prints nothing and ends nothing: help, version and error texts are
 * returned in the request. The path checks are separate functions, so a request can name a file
 * that does not exist or has an unknown extension.
 */
#include "Components/CommandLine.h"

#include "Debugging/DiagnosticInfo.h"

#include <QCommandLineParser>
#include <QFileInfo>

CommandLineRequest ParseCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription("Race-meeting software for radio-controlled model car clubs.");
    // Makes -help mean --help; by default Qt would read it as the separate letters h, e, l and p.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{"h", "help"}, "Show this help and end.");
    const QCommandLineOption version(QStringList{"v", "version"}, "Show the version and end.");
    parser.addOption(help);
    parser.addOption(version);
    parser.addPositionalArgument("file", "A meeting (.kmt, .ktp), archive (.kar) or championship (.kch) to open.",
                                 "[file]");

    CommandLineRequest request;
    const QString program = arguments.isEmpty() ? QString("Zorvel") : QFileInfo(arguments.first()).fileName();
    // parse() reports failure to the caller, where process() would end the program itself. It
    // takes the first entry as the program name, so an empty list gets one.
    if (!parser.parse(arguments.isEmpty() ? QStringList{"Zorvel"} : arguments)) {
        request.action = CommandLineRequest::Action::Error;
        request.text = program + ": " + parser.errorText() + "\nTry '" + program + " --help'.\n";
        return request;
    }
    // Help is tested before version, so it wins when both are given.
    if (parser.isSet(help)) {
        request.action = CommandLineRequest::Action::Help;
        request.text = parser.helpText();
        return request;
    }
    if (parser.isSet(version)) {
        request.action = CommandLineRequest::Action::Version;
        request.text = "Zorvel " + QString::fromStdString(ApplicationInfo::Get().GetVersionString(false)) + "\n";
        return request;
    }
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1) {
        request.action = CommandLineRequest::Action::Error;
        request.text = program + ": one file at a time, not " + QString::number(files.size()) + "\nTry '" + program +
                       " --help'.\n";
        return request;
    }
    if (!files.isEmpty())
        request.file = files.first();
    return request;
}

CommandLineFileKind CommandLineFileKindOf(const QString& path)
{
    // suffix() is the part after the last dot, so "club.2.KMT" gives "kmt" and counts as a
    // meeting.
    const QString extension = QFileInfo(path).suffix().toLower();
    if (extension == "kmt" || extension == "ktp")
        return CommandLineFileKind::Meeting;
    if (extension == "kar")
        return CommandLineFileKind::Archive;
    if (extension == "kch")
        return CommandLineFileKind::Championship;
    return CommandLineFileKind::Unknown;
}

// An empty result means no problem was found. The folder test comes before the extension test,
// since a folder may be named like "old.kar".
QString CommandLineFileProblem(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return "Cannot open " + path + ": there is no such file.";
    if (info.isDir())
        return "Cannot open " + path + ": it is a folder.";
    if (CommandLineFileKindOf(path) == CommandLineFileKind::Unknown)
        return "Cannot open " + path +
               ": Zorvel opens meetings (.kmt, .ktp), archives (.kar) and championships (.kch).";
    return {};
}
