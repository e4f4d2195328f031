// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QLocale>

// Makes the given locale the user's locale for the lifetime of the guard.
class LocaleGuard {
public:
    explicit LocaleGuard(const QLocale& locale) : FSaved(QLocale()) { QLocale::setDefault(locale); }
    ~LocaleGuard() { QLocale::setDefault(FSaved); }
    LocaleGuard(const LocaleGuard&) = delete;
    LocaleGuard& operator=(const LocaleGuard&) = delete;

private:
    QLocale FSaved;
};
