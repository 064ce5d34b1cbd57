#include "data/SqlText.h"

#include "access/DatabaseError.h"

QString CutFirst(QString &text, const QString &separator)
{
    const int p = separator.isEmpty() ? -1 : int(text.indexOf(separator));
    // Without a separator the whole text is the last part, and text is left empty.
    if (p < 0) {
        QString all = text;
        text.clear();
        return all;
    }
    const QString head = text.left(p);
    text.remove(0, p + separator.size());
    return head;
}

QString tabField(const QString &text, TabNul nul)
{
    // The text between escapes goes in as whole runs, and a text with nothing
    // to escape is handed back without a copy.
    QString out;
    qsizetype run = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        QLatin1String escape;
        switch (text[i].unicode()) {
        case '\\':
            escape = QLatin1String("\\\\");
            break;
        case '\t':
            escape = QLatin1String("\\t");
            break;
        case '\n':
            escape = QLatin1String("\\n");
            break;
        case '\r':
            escape = QLatin1String("\\r");
            break;
        case 0:
            if (nul == TabNul::Escaped)
                escape = QLatin1String("\\0");
            break;
        default:
            break;
        }
        if (escape.isEmpty())
            continue;
        if (out.isEmpty())
            out.reserve(text.size() + 16);
        out += QStringView(text).mid(run, i - run);
        out += escape;
        run = i + 1;
    }
    if (run == 0)
        return text;
    out += QStringView(text).mid(run);
    return out;
}

QString QuoteText(const QString &value)
{
    QString v = value;
    v.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}

QString quotedList(const QStringList &values, const QString &separator)
{
    QStringList quoted;
    for (const QString &v : values)
        quoted << QuoteText(v);
    return quoted.join(separator);
}

QString formatSql(const QString &tmpl, const QStringList &args)
{
    QString out;
    out.reserve(tmpl.size() + 64 * args.size());
    int next = 0;
    for (int i = 0; i < tmpl.size(); ++i) {
        const QChar c = tmpl[i];
        // A % before another character is copied as it is, so like 'a%' passes through unchanged.
        if (c == QLatin1Char('%') && i + 1 < tmpl.size() &&
            (tmpl[i + 1] == QLatin1Char('s') || tmpl[i + 1] == QLatin1Char('d'))) {
            if (next >= args.size())
                throw DatabaseError(QStringLiteral("Too few arguments for the query template"));
            out += args[next++];
            ++i;
        } else {
            out += c;
        }
    }
    if (next != args.size())
        throw DatabaseError(QStringLiteral("Too many arguments for the query template"));
    return out;
}
