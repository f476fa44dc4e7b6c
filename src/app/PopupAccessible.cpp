/*
 * Gives screen readers the name and the value of a QComboBox: install registers popupFactory with
 * Qt, which then gets its PopupAccessible objects from there.
 */
#include "PopupAccessible.h"

#include <QComboBox>

namespace
{

QAccessibleInterface *popupFactory(const QString &className, QObject *object)
{
    // Qt asks again with the names of an object's base classes, so subclasses of QComboBox match
    // too; null leaves the object to other factories.
    if (className == QLatin1String("QComboBox") && object && object->isWidgetType())
        return new PopupAccessible(static_cast<QWidget *>(object));
    return nullptr;
}

} // namespace

PopupAccessible::PopupAccessible(QWidget *popup) : QAccessibleWidget(popup, QAccessible::ComboBox)
{
}

QString PopupAccessible::text(QAccessible::Text t) const
{
    const auto *popup = static_cast<const QComboBox *>(widget());
    if (t == QAccessible::Value)
        return popup->currentText();
    if (t == QAccessible::Name && !popup->accessibleName().isEmpty())
        return popup->accessibleName();
    return QAccessibleWidget::text(t);
}

void PopupAccessible::install()
{
    static const bool installed = [] {
        QAccessible::installFactory(popupFactory);
        return true;
    }();
    Q_UNUSED(installed);
}
