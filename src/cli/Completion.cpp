// SPDX-License-Identifier: GPL-3.0-or-later
#include "Completion.h"

#include <QCoreApplication>

namespace
{

using Value = CliOption::Value;

// The option whose value picks the words of a WordsOfType option.
const QString typeOption = QStringLiteral("type");

// The name is looked up on each call, so the application object's name must hold its final value
// before a script is made: it becomes both the command completed for and part of the function
// names.
QString program()
{
    return QCoreApplication::applicationName();
}

// A name fit for a shell function: "batch_converter_cli".
QString functionName()
{
    // The copy is needed because replace() changes its string in place. Callers put their own
    // prefix before the result, one underscore for bash and zsh and two for fish.
    return QString(program()).replace(QLatin1Char('-'), QLatin1Char('_'));
}

// "-o", "--output": the option's names as typed ("-?" left out, a shell's wildcard).
QStringList typedNames(const CliOption &option)
{
    QStringList typed;
    for (const QString &name : option.names())
        if (name != QLatin1String("?"))
            typed << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
    return typed;
}

// The start of the option's description, as a shell shows it beside the name: up to a list
// that follows a colon (outside parentheses: "(default: wav)" stays), without the full stop.
QString summary(const CliOption &option)
{
    QString text = option.description();
    int depth = 0;
    // The loop stops one short of the end because it reads the character after i. A colon that
    // ends the text is therefore kept, and an empty text never enters the loop.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        depth += text.at(i) == QLatin1Char('(') ? 1 : text.at(i) == QLatin1Char(')') ? -1 : 0;
        // With "Output type (default: wav): wav, flac" the first colon is met at depth 1 and
        // passed over; the second is at depth 0 and cuts the text to "Output type (default: wav)".
        // The space is required too, so "16:9" stays whole.
        if (depth == 0 && text.at(i) == QLatin1Char(':') && text.at(i + 1) == QLatin1Char(' ')) {
            text.truncate(i);
            break;
        }
    }
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    // Line breaks and runs of blanks become single spaces, which keeps a description on the one
    // script line its option gets.
    return text.simplified();
}

// Words go into the scripts as they are: each is one of the program's own words, none of which
// holds a character a shell treats specially; anything else is escaped with a backslash.
QString plainWords(const QStringList &words)
{
    QStringList escaped;
    for (const QString &word : words) {
        QString out;
        for (const QChar c : word) {
            if (!c.isLetterOrNumber() && !QStringLiteral("-_.+/,%@").contains(c))
                out += QLatin1Char('\\');
            out += c;
        }
        escaped << out;
    }
    return escaped.join(QLatin1Char(' '));
}

// text in single quotes, for bash and zsh.
QString quoted(const QString &text)
{
    // A single quote cannot stand inside single quotes here, so the string is closed, an escaped
    // quote added and the string opened again: don't becomes 'don'\''t'.
    return QLatin1Char('\'') + QString(text).replace(QLatin1String("'"), QLatin1String("'\\''")) +
           QLatin1Char('\'');
}

// text in single quotes, for fish, where a backslash escapes inside them too.
QString fishQuoted(const QString &text)
{
    QString escaped = text;
    // Backslashes are doubled first. In the other order the backslash just put before a quote
    // would be doubled as well, and the quote would end the string.
    escaped.replace(QLatin1String("\\"), QLatin1String("\\\\"))
        .replace(QLatin1String("'"), QLatin1String("\\'"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

// The type the words of a WordsOfType option are taken for when --type is not given.
QString defaultType(const QList<CliOption> &options)
{
    for (const CliOption &option : options)
        if (option.names().contains(typeOption) && !option.defaultValues().isEmpty())
            return option.defaultValues().constFirst();
    // Without a type option, or with one that has no default, the scripts start from an empty
    // type.
    return {};
}

// Each option with a value becomes a branch on the previous word. When no branch fits, the script
// offers option names after a dash and files otherwise. It needs _init_completion and _filedir
// from the bash-completion package.
QString bash(const QList<CliOption> &options)
{
    const QString type = QStringLiteral("--") + typeOption;
    QString cases;
    QStringList all;
    for (const CliOption &option : options) {
        // Collected before the skip below, so that options without a value are still offered by
        // name.
        all << typedNames(option);
        if (option.valueName().isEmpty())
            continue;
        cases += QStringLiteral("        %1)\n").arg(typedNames(option).join(QLatin1String(" | ")));
        switch (option.value) {
        // The branch then holds only the return added after the switch, so nothing is offered for
        // free text, not even file names.
        case Value::Text:
            break;
        case Value::File:
            cases += QStringLiteral("            _filedir\n");
            break;
        case Value::Folder:
            cases += QStringLiteral("            _filedir -d\n");
            break;
        case Value::Words:
            cases += QStringLiteral("            COMPREPLY=($(compgen -W '%1' -- \"$cur\"))\n")
                         .arg(plainWords(option.words));
            break;
        case Value::WordsOfType:
            // The script looks through the words before the cursor for the type, and the last one
            // given wins. "--type flac" takes the following word; "--type=flac" loses everything
            // up to the equals sign. A leading dot is dropped before the match, so ".flac" finds
            // the words of "flac".
            cases += QStringLiteral("            local i type=%1\n"
                                    "            for ((i = 1; i < cword; i++)); do\n"
                                    "                case ${words[i]} in\n"
                                    "                    %2) type=${words[i + 1]} ;;\n"
                                    "                    %2=*) type=${words[i]#*=} ;;\n"
                                    "                esac\n"
                                    "            done\n"
                                    "            case ${type#.} in\n")
                         .arg(defaultType(options), type);
            for (const CliOption::TypeWords &words : option.wordsOfType)
                cases += QStringLiteral("                %1) COMPREPLY=($(compgen -W '%2' -- "
                                        "\"$cur\")) ;;\n")
                             .arg(words.type, plainWords(words.words));
            cases += QStringLiteral("            esac\n");
            break;
        }
        cases += QStringLiteral("            return\n            ;;\n");
    }
    // The -s splits "--type=fl" into "--type" in prev and "fl" in cur, so one branch serves both
    // spellings. All markers are filled by a single arg() call: chained calls would take a "%1"
    // inside inserted words for a marker of their own.
    return QStringLiteral("# bash completion for %1, made by %1 --completion bash\n"
                          "\n"
                          "_%2()\n"
                          "{\n"
                          "    local cur prev words cword split\n"
                          "    _init_completion -s || return\n"
                          "\n"
                          "    case $prev in\n"
                          "%3"
                          "    esac\n"
                          "    $split && return\n"
                          "\n"
                          "    if [[ $cur == -* ]]; then\n"
                          "        COMPREPLY=($(compgen -W '%4' -- \"$cur\"))\n"
                          "        return\n"
                          "    fi\n"
                          "    _filedir\n"
                          "} &&\n"
                          "    complete -F _%2 %1\n")
        .arg(program(), functionName(), cases, plainWords(all));
}

// A description in the brackets of an _arguments option word.
QString zshDescription(const CliOption &option)
{
    QString text = summary(option);
    // The brackets delimit the description, so an unescaped "]" would end it early. Backslashes go
    // first, as the later steps add their own. This is escaping for _arguments only; the caller
    // still quotes the result for the shell.
    text.replace(QLatin1String("\\"), QLatin1String("\\\\"))
        .replace(QLatin1String("["), QLatin1String("\\["))
        .replace(QLatin1String("]"), QLatin1String("\\]"));
    return text;
}

QString zsh(const QList<CliOption> &options)
{
    // This name is used twice, as the action of an option and as the function the script defines.
    // That function reads opt_args, which _arguments fills, so it works only when called from
    // there.
    const QString wordsOfType = QStringLiteral("_%1_words_of_type").arg(functionName());
    QString optionWords;
    QString typeCases;
    for (const CliOption &option : options) {
        // An option needs at least one name besides "?", since constFirst() below must not meet an
        // empty list.
        const QStringList typed = typedNames(option);
        const bool takesValue = !option.valueName().isEmpty();
        QStringList forms;
        // The suffix tells _arguments where the value may stand: "--output=" takes it after the
        // equals sign or as the next word, "-o+" directly after the letter or as the next word.
        for (const QString &name : typed)
            forms << name + (!takesValue                            ? QString()
                             : name.startsWith(QLatin1String("--")) ? QStringLiteral("=")
                                                                    : QStringLiteral("+"));
        // Two names share one option word, each excluding the other.
        const QString head =
            typed.size() > 1
                ? quoted(QLatin1Char('(') + typed.join(QLatin1Char(' ')) + QLatin1Char(')')) +
                      QLatin1Char('{') + forms.join(QLatin1Char(',')) + QLatin1Char('}')
                : quoted(forms.constFirst());
        QString action;
        switch (option.value) {
        case Value::Text:
            // A lone space as the action makes zsh show the value's name as a hint and offer no
            // matches.
            action = QStringLiteral(" ");
            break;
        case Value::File:
            action = QStringLiteral("_files");
            break;
        case Value::Folder:
            action = QStringLiteral("_files -/");
            break;
        case Value::Words:
            action = QLatin1Char('(') + plainWords(option.words) + QLatin1Char(')');
            break;
        case Value::WordsOfType:
            // The branches gather in one function for the whole script. Those of a second such
            // option would join them, and the first match for a type wins.
            action = wordsOfType;
            for (const CliOption::TypeWords &words : option.wordsOfType)
                typeCases += QStringLiteral("        %1) compadd -- %2 ;;\n")
                                 .arg(words.type, plainWords(words.words));
            break;
        }
        QString described = QLatin1Char('[') + zshDescription(option) + QLatin1Char(']');
        if (takesValue)
            described += QLatin1Char(':') + option.valueName() + QLatin1Char(':') + action;
        // The head is already quoted and its braces must stay outside quotes, so that the shell
        // expands '(-o --output)'{-o+,--output=}'[...]' into one word for each name. The trailing
        // backslash carries the _arguments call on to the INPUT line that ends it.
        optionWords += QStringLiteral("        %1%2 \\\n").arg(head, quoted(described));
    }
    // The function is named after the file it is autoloaded from, "_batch-converter-cli".
    return QStringLiteral("#compdef %1\n"
                          "# zsh completion for %1, made by %1 --completion zsh\n"
                          "\n"
                          "%2() {\n"
                          "    local type=${opt_args[--%3]:-%4}\n"
                          "    case ${type#.} in\n"
                          "%5"
                          "    esac\n"
                          "}\n"
                          "\n"
                          "_%1() {\n"
                          "    _arguments -s -S \\\n"
                          "%6"
                          "        '*:INPUT:_files'\n"
                          "}\n"
                          "\n"
                          "# Autoloaded from the fpath, or sourced.\n"
                          "if [ \"$funcstack[1]\" = _%1 ]; then\n"
                          "    _%1 \"$@\"\n"
                          "else\n"
                          "    compdef _%1 %1\n"
                          "fi\n")
        .arg(program(), wordsOfType, typeOption, defaultType(options), typeCases, optionWords);
}

QString fish(const QList<CliOption> &options)
{
    const QString wordsOfType = QStringLiteral("__%1_words_of_type").arg(functionName());
    QString lines;
    QString typeCases;
    for (const CliOption &option : options) {
        QString line = QStringLiteral("complete -c ") + program();
        // fish wants the names without dashes, hence no typedNames() here: "o" gives " -s o" and
        // "output" gives " -l output".
        for (const QString &name : option.names())
            if (name != QLatin1String("?"))
                line += (name.size() == 1 ? QStringLiteral(" -s ") : QStringLiteral(" -l ")) + name;
        if (!option.valueName().isEmpty()) {
            switch (option.value) {
            case Value::Text:
                // -x means that a value is required and files are not offered; -r with -F below
                // requires a value and does offer them.
                line += QStringLiteral(" -x");
                break;
            case Value::File:
                line += QStringLiteral(" -r -F");
                break;
            case Value::Folder:
                line += QStringLiteral(" -x -a '(__fish_complete_directories (commandline -ct))'");
                break;
            case Value::Words:
                line += QStringLiteral(" -x -a ") + fishQuoted(plainWords(option.words));
                break;
            case Value::WordsOfType:
                // The parentheses are kept inside quotes so that the function runs at each
                // completion, when the typed --type is known, and not once while the script loads.
                line += QStringLiteral(" -x -a '(%1)'").arg(wordsOfType);
                // One word is printed a line, because fish splits a command's output at line
                // breaks. The "%s" survives arg(), which replaces only markers with digits.
                for (const CliOption::TypeWords &words : option.wordsOfType)
                    typeCases += QStringLiteral("        case %1\n"
                                                "            printf '%s\\n' %2\n")
                                     .arg(words.type, plainWords(words.words));
                break;
            }
        }
        lines += line + QStringLiteral(" -d ") + fishQuoted(summary(option)) + QLatin1Char('\n');
    }
    // The tokens end before the word being typed, so a --type in last place has no value yet; the
    // test then keeps the type found so far. The four backslashes reach the script as two, which
    // fish's quotes turn into one, leaving the pattern ^\. for a leading dot.
    return QStringLiteral("# fish completion for %1, made by %1 --completion fish\n"
                          "\n"
                          "function %2\n"
                          "    set -l type %4\n"
                          "    set -l tokens (commandline -opc)\n"
                          "    for i in (seq (count $tokens))\n"
                          "        switch $tokens[$i]\n"
                          "            case --%3\n"
                          "                if test $i -lt (count $tokens)\n"
                          "                    set type $tokens[(math $i + 1)]\n"
                          "                end\n"
                          "            case '--%3=*'\n"
                          "                set type (string replace -- --%3= '' $tokens[$i])\n"
                          "        end\n"
                          "    end\n"
                          "    switch (string replace -r -- '^\\\\.' '' $type)\n"
                          "%5"
                          "    end\n"
                          "end\n"
                          "\n"
                          "%6")
        .arg(program(), wordsOfType, typeOption, defaultType(options), typeCases, lines);
}

} // namespace

namespace Completion
{

const QStringList &shells()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. A shell added here needs its branch in script() too.
    static const QStringList names{QStringLiteral("bash"), QStringLiteral("zsh"),
                                   QStringLiteral("fish")};
    return names;
}

QString script(const QString &shell, const QList<CliOption> &options)
{
    if (shell == QLatin1String("bash"))
        return bash(options);
    if (shell == QLatin1String("zsh"))
        return zsh(options);
    if (shell == QLatin1String("fish"))
        return fish(options);
    // The names are compared exactly, case included: "Bash" gets an empty script, which is how a
    // caller can tell an unknown shell.
    return {};
}

} // namespace Completion
