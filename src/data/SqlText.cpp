#include "data/SqlText.h"

#include "access/DatabaseError.h"

QString CutFirst(QString &text, const QString &separator)
{
    const int p = separator.isEmpty() ? -1 : int(text.indexOf(separator));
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
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        case 0:
            if (nul == TabNul::Escaped)
                out += QLatin1String("\\0");
            else
                out += c;
            break;
        default:
            out += c;
        }
    }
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
