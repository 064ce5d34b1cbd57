#include "data/host/ConnectionString.h"

#include <QList>
#include <utility>

namespace {

QString quotedIfNeeded(const QString &value)
{
    const bool needs =
        value.contains(u';') || value.contains(u'"') || value.contains(u'\'') || value.trimmed() != value;
    if (!needs)
        return value;
    QString inner = value;
    inner.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + inner + u'"';
}

bool parse(const QString &text, QList<std::pair<QString, QString>> &out)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto skipBlanks = [&] {
        while (i < n && text[i].isSpace())
            ++i;
    };
    while (i < n) {
        skipBlanks();
        if (i < n && text[i] == u';') { // empty piece
            ++i;
            continue;
        }
        if (i >= n)
            break;
        const qsizetype eq = text.indexOf(u'=', i);
        const qsizetype semi = text.indexOf(u';', i);
        if (eq < 0 || (semi >= 0 && semi < eq))
            return false;
        const QString name = text.mid(i, eq - i).trimmed();
        if (name.isEmpty())
            return false;
        i = eq + 1;
        skipBlanks();
        QString value;
        if (i < n && (text[i] == u'"' || text[i] == u'\'')) {
            const QChar quote = text[i++];
            for (;;) {
                if (i >= n)
                    return false; // not closed
                if (text[i] == quote) {
                    if (i + 1 < n && text[i + 1] == quote) {
                        value += quote;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += text[i++];
            }
            skipBlanks();
            if (i < n && text[i] != u';')
                return false; // text after the closing quote
        } else {
            const qsizetype end = semi < 0 ? n : semi;
            value = text.mid(i, end - i).trimmed();
            i = end;
        }
        if (i < n)
            ++i; // the ";"
        for (const auto &[known, v] : std::as_const(out)) {
            if (known.compare(name, Qt::CaseInsensitive) == 0)
                return false;
        }
        out.append({name, value});
    }
    return true;
}

} // namespace

QString hostConnectString(const QString &password, const QString &database)
{
    return QStringLiteral("Provider Name=Access;Password=%1;Database=%2;Login Prompt=False")
        .arg(quotedIfNeeded(password), quotedIfNeeded(database));
}

QString connectStringValue(const QString &connectString, const QString &name, bool *ok)
{
    QList<std::pair<QString, QString>> pairs;
    const bool read = parse(connectString, pairs);
    if (ok)
        *ok = read;
    if (!read)
        return {};
    for (const auto &[key, value] : std::as_const(pairs)) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

QString odbcValue(const QString &value)
{
    QString inner = value;
    inner.replace(QStringLiteral("}"), QStringLiteral("}}"));
    return u'{' + inner + u'}';
}
