#include "data/host/DbPassword.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>

namespace DbPassword {

QByteArray newSalt()
{
    QByteArray salt(16, '\0');
    for (auto &c : salt)
        c = static_cast<char>(QRandomGenerator::system()->bounded(256));
    return salt;
}

QByteArray hash(const QString &password, const QByteArray &salt)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, 20000, 32);
}

} // namespace DbPassword
