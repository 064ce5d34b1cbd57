#pragma once

// What the main window asks the host database: the surgery list of the groups
// editor, the user list and the password check of the login page.

#include <QString>

inline const QString SurgeryCodesSql =
    QStringLiteral("select kod from rendelo where not torolve order by kod");
inline const QString LoginSql = QStringLiteral("select count(*) from user where user = %s and pass = %s");
inline const QString UserListSql =
    QStringLiteral("select user from user where user <> 'admin' and not torolve order by user");
