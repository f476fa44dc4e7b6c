// SPDX-License-Identifier: GPL-3.0-or-later
#include "DisclosureButton.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace
{

// What a screen reader is told of the button: its text as its name, a press to open or close,
// and whether what it shows is open.
class DisclosureAccessible : public QAccessibleWidget
{
public:
    explicit DisclosureAccessible(DisclosureButton *button)
        : QAccessibleWidget(button, QAccessible::Button)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        const auto *button = static_cast<const DisclosureButton *>(widget());
        switch (t) {
        case QAccessible::Name:
            if (!button->accessibleName().isEmpty())
                return button->accessibleName();
            // The ampersand marks the mnemonic letter and is not to be read out: "&Options" is
            // spoken as "Options".
            return QString(button->text()).remove(QLatin1Char('&'));
        case QAccessible::Accelerator:
            return QKeySequence::mnemonic(button->text()).toString(QKeySequence::NativeText);
        default:
            return QAccessibleWidget::text(t);
        }
    }

    QAccessible::State state() const override
    {
        // Exactly one of expanded and collapsed is set, both taken from isOpen() at the time of
        // the call.
        QAccessible::State state = QAccessibleWidget::state();
        const bool open = static_cast<const DisclosureButton *>(widget())->isOpen();
        state.expandable = true;
        state.expanded = open;
        state.collapsed = !open;
        return state;
    }

    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        if (widget()->isEnabled())
            names.prepend(pressAction());
        return names;
    }

    void doAction(const QString &name) override
    {
        // A press goes through click(), so it takes the same way as the mouse: clicked is emitted
        // and the constructor's connection toggles the button. A disabled button swallows the
        // press.
        if (name == pressAction()) {
            if (widget()->isEnabled())
                static_cast<DisclosureButton *>(widget())->click();
            return;
        }
        QAccessibleWidget::doAction(name);
    }
};

// Qt asks its factories by class name; null leaves the object to the others. The widget check
// comes before the cast because the accessible object needs a widget.
QAccessibleInterface *disclosureInterface(const QString &className, QObject *object)
{
    if (className == QLatin1String(DisclosureButton::staticMetaObject.className()) &&
        object->isWidgetType())
        return new DisclosureAccessible(static_cast<DisclosureButton *>(object));
    return nullptr;
}

} // namespace

DisclosureButton::DisclosureButton(QWidget *parent) : QToolButton(parent)
{
    // Qt keeps a factory once however often it is installed, so doing this for every button adds
    // nothing after the first.
    QAccessible::installFactory(disclosureInterface);
    setArrowType(Qt::RightArrow);
    connect(this, &QToolButton::clicked, this, [this] { setOpen(!m_open); });
}

void DisclosureButton::setOpen(bool open)
{
    if (open == m_open)
        return;
    // The new value is stored before the event and the signal go out, since a screen reader or a
    // slot may ask for the state at once.
    m_open = open;
    setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    // These flags say which parts of the state changed, not their new values; a reader gets those
    // from state().
    QAccessible::State changed;
    changed.expanded = true;
    changed.collapsed = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
    emit openChanged(open);
}
