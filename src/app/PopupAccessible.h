#pragma once

#include <QAccessibleWidget>

// Qt on Linux gives a pop-up's current item as its accessible name, so a screen reader says
// "aiff" where it should say "Input type". This interface names a pop-up by its accessible name
// and gives its choice as its value.
class PopupAccessible : public QAccessibleWidget
{
public:
    explicit PopupAccessible(QWidget *popup);

    QString text(QAccessible::Text t) const override;

    // Makes every pop-up of the program use it; once is enough.
    static void install();
};
