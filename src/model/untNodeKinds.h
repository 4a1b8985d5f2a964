#pragma once

// The four node kinds of the device tree: controllers and bus units, which have children, and
// detectors and input/output units. Each adds the state tables of its device and channels,
// draws itself on a plan from them and tells them as text.

#include "untAddrNode.h"
#include "untAddrNodeContainer.h"
#include "untNodeDrawing.h"
#include "untStateContainer.h"

#include <QStringList>

#include <array>
#include <memory>

namespace nodiplan {

// A node that has children: it owns the container of them, and frees them (and with them their
// files) before its own file goes.
class TParentAddrNode : public TAddrNode
{
public:
    ~TParentAddrNode() override;

    TAddrNodeContainer* Children() const { return m_children.get(); }

protected:
    // `classChain` names the kind, most derived first; this class adds its own name.
    TParentAddrNode(QStringList classChain, const TNodeTypeArgs& args);
    TParentAddrNode(QStringList classChain, const TNodeFileArgs& args);

private:
    std::unique_ptr<TAddrNodeContainer> m_children;
};

class TController : public TParentAddrNode
{
public:
    // A controller has no parent: the arguments' parent is not used.
    explicit TController(const TNodeTypeArgs& args);
    explicit TController(const TNodeFileArgs& args);
    ~TController() override;

    void Draw(QPainter& canvas, const QImage& picture, const QList<QImage>* stateIcons,
              quint8 flash, const QRect& rect) override;
    bool HasState(const QString& stateClass) const override;
    QString StateText() const override;

    TControllerState* UnitState() const { return m_unit.get(); }
    // Failure channel 0..4 and signal channel 0..7; none beyond.
    TIOChannelState* FailureChannel(int index) const;
    TIOChannelState* SignalChannel(int index) const;

    // Constants of the simple topology read.
    static constexpr int BusTopologyRegister = 0x2420;
    static constexpr int DeviceTopologyRegister = 0x2440;
    static constexpr int BusTopologyRequestCount = 10;
    static constexpr int DeviceTopologyRequestCount = 8;
    static constexpr int BusTopologyItemCount = 18;
    static constexpr int DeviceTopologyItemCount = 32;
    // "00" followed by the first two characters of each reply, in order.
    static QString BusTopologyText(const QStringList& replies);
    // The replies joined without separator.
    static QString DeviceTopologyText(const QStringList& replies);

private:
    void createTables();
    std::unique_ptr<TControllerState> m_unit;
    std::array<std::unique_ptr<TIOChannelState>, 5> m_failures;
    std::array<std::unique_ptr<TIOChannelState>, 8> m_signals;
};

class TBusUnit : public TParentAddrNode
{
public:
    explicit TBusUnit(const TNodeTypeArgs& args);
    explicit TBusUnit(const TNodeFileArgs& args);
    ~TBusUnit() override;

    void Draw(QPainter& canvas, const QImage& picture, const QList<QImage>* stateIcons,
              quint8 flash, const QRect& rect) override;
    bool HasState(const QString& stateClass) const override;
    QString StateText() const override;

    TBusUnitState* UnitState() const { return m_unit.get(); }
    TBusUnitBusState* LoopState() const { return m_loop.get(); }
    // Key channel 0..3; none beyond.
    TIOChannelState* KeyChannel(int index) const;

private:
    void createTables();
    std::unique_ptr<TBusUnitState> m_unit;
    std::unique_ptr<TBusUnitBusState> m_loop;
    std::array<std::unique_ptr<TIOChannelState>, 4> m_keys;
};

class TDetector : public TAddrNode
{
public:
    explicit TDetector(const TNodeTypeArgs& args);
    explicit TDetector(const TNodeFileArgs& args);
    ~TDetector() override;

    void Draw(QPainter& canvas, const QImage& picture, const QList<QImage>* stateIcons,
              quint8 flash, const QRect& rect) override;
    bool HasState(const QString& stateClass) const override;
    QString StateText() const override;

    TDetectorState* State() const { return m_state.get(); }

private:
    std::unique_ptr<TDetectorState> m_state;
};

class TIOUnit : public TAddrNode
{
public:
    explicit TIOUnit(const TNodeTypeArgs& args);
    explicit TIOUnit(const TNodeFileArgs& args);
    ~TIOUnit() override;

    void Draw(QPainter& canvas, const QImage& picture, const QList<QImage>* stateIcons,
              quint8 flash, const QRect& rect) override;
    bool HasState(const QString& stateClass) const override;
    QString StateText() const override;

    TIOUnitState* UnitState() const { return m_unit.get(); }
    // Key channel 0..3; none beyond.
    TIOChannelState* KeyChannel(int index) const;

private:
    void createTables();
    std::unique_ptr<TIOUnitState> m_unit;
    std::array<std::unique_ptr<TIOChannelState>, 4> m_keys;
};

} // namespace nodiplan
