/*
 * Runs several conversions side by side, one per slot, each slot having its own wrapper and output
 * block. A start goes to the slot's wrapper; when the wrapper reports the end, the slot passes its
 * index to the pool, which flushes the block and then tells the listener.
 */
#include "ConversionPool.h"

#include "task/BlockConsole.h"
#include "task/TaskWrap.h"

#include <QElapsedTimer>
#include <algorithm>

struct ConversionPool::Slot : public TaskClient {
    Slot(ConversionPool &pool, int index)
        : pool(pool), index(index), block(pool.m_console),
          wrap(std::make_unique<TaskWrap>(pool.m_platform, block))
    {
        // The wrapper is handed this slot's address, so slots are held by pointer and do not move
        // when the vector grows.
        wrap->setSoxView(this);
    }

    bool isVerbose() const override { return pool.m_listener.isVerbose(); }
    void continueTask() override { pool.ended(index); }
    void finishTask() override { pool.ended(index); }

    ConversionPool &pool;
    int index;
    int position = -1;
    // Declared before wrap, which is built with it and must be destroyed first.
    BlockConsole block;
    std::unique_ptr<TaskWrap> wrap;
};

ConversionPool::ConversionPool(Platform &platform, Console &console, Listener &listener,
                               QObject *parent)
    : QObject(parent), m_platform(platform), m_console(console), m_listener(listener)
{
}

ConversionPool::~ConversionPool() = default;

void ConversionPool::resize(int count)
{
    while (size() > count)
        m_slots.pop_back();
    // The new index equals the slot's place in m_slots, and removal from the back keeps that true.
    while (size() < count)
        m_slots.push_back(std::make_unique<Slot>(*this, size()));
}

int ConversionPool::running() const
{
    int count = 0;
    for (const auto &slot : m_slots)
        count += slot->wrap->taskIsValid() ? 1 : 0;
    return count;
}

int ConversionPool::position(int slot) const
{
    return m_slots.at(slot)->position;
}

TaskWrap &ConversionPool::wrap(int slot) const
{
    return *m_slots.at(slot)->wrap;
}

void ConversionPool::start(int slot, int position, const QStringList &arguments)
{
    Slot &target = *m_slots.at(slot);
    target.position = position;
    target.wrap->initializeTask();
    target.wrap->runTask(arguments);
}

void ConversionPool::cancelAll()
{
    for (const auto &slot : m_slots)
        slot->wrap->terminateTask();
    // One grace time for all of them, not one each.
    QElapsedTimer grace;
    grace.start();
    for (const auto &slot : m_slots) {
        // If the grace time were 3000 ms and the first wait took 2000, the second child would get
        // 1000; once it is used up, the rest get 0.
        const auto left = std::max<qint64>(0, TaskWrap::terminateGraceMs - grace.elapsed());
        slot->wrap->killTask(int(left));
    }
}

void ConversionPool::ended(int slot)
{
    Slot &target = *m_slots.at(slot);
    // Flushed before the listener hears of it, since the listener may start the slot's next file.
    target.block.flush(target.wrap->soxPrefix());
    m_listener.slotEnded(slot);
}
