#pragma once

#include "task/TaskClient.h"

#include <QObject>
#include <QStringList>
#include <memory>
#include <vector>

class BlockConsole;
class Console;
class Platform;
class TaskWrap;

// Several sox wrappers side by side. Each keeps its conversion's output as one block and adds
// it to the console when that conversion ends, so lines of two children never interleave.
class ConversionPool : public QObject
{
    Q_OBJECT

public:
    class Listener
    {
    public:
        virtual bool isVerbose() const = 0;
        // A slot's conversion ended, by itself, by a kill or by failing to start; its block is
        // in the console already.
        virtual void slotEnded(int slot) = 0;

    protected:
        ~Listener() = default;
    };

    ConversionPool(Platform &platform, Console &console, Listener &listener,
                   QObject *parent = nullptr);
    ~ConversionPool() override;

    // Makes room for this many conversions at once; only while none runs.
    void resize(int count);
    int size() const { return int(m_slots.size()); }
    int running() const;
    // Position in the batch of the file the slot converts or converted last.
    int position(int slot) const;
    TaskWrap &wrap(int slot) const;

    void start(int slot, int position, const QStringList &arguments);
    // Stops every running child: all are asked to stop first, then each is waited for (and
    // killed if it takes too long), so the waits overlap.
    void cancelAll();

private:
    struct Slot;
    void ended(int slot);

    Platform &m_platform;
    Console &m_console;
    Listener &m_listener;
    std::vector<std::unique_ptr<Slot>> m_slots;
};
