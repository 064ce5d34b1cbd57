#pragma once

// A window's year and month lists: they show the selection's one period, and a
// year or month picked in them becomes the selection's. Both windows keep
// theirs so, through here.

class QComboBox;
class QObject;

void showPeriod(QComboBox *years, QComboBox *months);
// Connects the lists both ways for as long as owner lives.
void followPeriod(QObject *owner, QComboBox *years, QComboBox *months);
