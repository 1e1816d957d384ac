/*
 * Turns the window program's arguments into either a list of paths or a text to print together
 * with an exit status. The arguments are decoded only so the Qt parser can check the options.
 * Help, version or a parse error set endsAtOnce and return at once. Otherwise the paths are taken
 * from the original byte strings.
 */
#include "mainwindow/windowcommandline.h"

#include <QCommandLineParser>
#include <QFile>
#include <QStringList>

#include <algorithm>

namespace delimora {

namespace {

constexpr int kCommandLineNotUnderstood = 2;  // as the converter's

}  // namespace

WindowCommandLine parseWindowCommandLine(const std::vector<std::string>& arguments)
{
    // Decoded with the local file-name encoding, the form in which QFile turns file names into
    // text.
    QStringList decoded;
    for (const std::string& argument : arguments)
        decoded << QFile::decodeName(QByteArray::fromStdString(argument));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Converts delimited text files into XML files in one batch. The files and folders "
                       "named are added to the list, as a drop of them would add them."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("paths"), QStringLiteral("Files and folders to convert."),
                                 QStringLiteral("[FILE|FOLDER...]"));

    WindowCommandLine commandLine;
    // An unknown option makes parse fail, so an argument starting with '-' reaches the path list
    // only after '--'.
    if (!parser.parse(decoded)) {
        commandLine.endsAtOnce = true;
        commandLine.output = QStringLiteral("delimora: %1\nTry 'delimora --help'.\n").arg(parser.errorText());
        commandLine.exitStatus = kCommandLineNotUnderstood;
        return commandLine;
    }
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        commandLine.endsAtOnce = true;
        commandLine.output = parser.helpText();
        return commandLine;
    }
    if (parser.isSet(version)) {
        commandLine.endsAtOnce = true;
        commandLine.output = QStringLiteral("delimora %1\n").arg(QStringLiteral(DELIMORA_VERSION));
        return commandLine;
    }
    // Every option ends the program above, so what is left is the paths, as bytes: all the
    // arguments but the first "--".
    if (!arguments.empty()) {
        // The first argument, the program's own name, is skipped. The raw strings are copied
        // rather than the parser's decoded ones, so each path keeps its exact bytes.
        commandLine.paths.assign(arguments.begin() + 1, arguments.end());
        // Only the first '--' is removed; any later one stays in the list as a path.
        const auto separator = std::find(commandLine.paths.begin(), commandLine.paths.end(), "--");
        if (separator != commandLine.paths.end())
            commandLine.paths.erase(separator);
    }
    return commandLine;
}

}  // namespace delimora
