#pragma once

// A device with parameters: its memory is loaded from a node parameter file (the values of its
// objects and sub-entries, the pieces of its formulas and the slots of its argument table), and
// it answers the configurator's read and write lines from that memory.

#include "Simulator.h"

#include <QString>
#include <map>
#include <optional>

namespace devsim {

class ParameterMemory : public AnswerHandler
{
public:
    // The memory lives in the device's object store (not owned; the device outlives the handler
    // it holds).
    explicit ParameterMemory(ObjectStore& store) : m_store(store) {}

    // Loads the data sheet: every object and sub-entry gets its value in bytes as the device
    // holds it; each piece of a formula (sub-index 1 to its size) holds FFFFFFFF, an empty
    // formula; each slot of the argument table (sub-index 1 to its slot count) holds 00000000, a
    // free slot. False with an error text when the file cannot be read.
    //
    // With an argument catalogue the device holds the formulas as the configurator writes them
    // from this file: each formula's code two words to a piece, and the argument slots they take.
    // False with an error text when the catalogue cannot be opened or a formula does not compile.
    bool load(const QString& fileName, QString* error, const QString& catalogue = QString());

    // A read: the stored data, cut or filled with 00 to the length asked for; a string gives its
    // characters and one 00 whatever the length. A write: stores the data and echoes it. An index
    // or sub-index that neither the data sheet nor `set` gave: no answer at all.
    std::optional<Reply> answer(const Request& request) override;

    // An object line of the description: changes the value of an entry, or adds an entry the
    // data sheet lacks (such as the node's name, 0x3001, that the designer adds to every node's
    // file). A string entry is answered as a string.
    void set(quint16 index, quint8 subIndex, const QByteArray& data, bool string);

private:
    struct Entry
    {
        bool string = false; // characters ending with 00
    };
    static quint32 key(quint16 index, quint8 subIndex) { return quint32(index) << 8 | subIndex; }
    bool compileFormulas(const QString& fileName, const QString& catalogue, QString* error);

    ObjectStore& m_store;
    std::map<quint32, Entry> m_entries;
};

// Makes the device one with parameters from the node parameter file (and, when given, its
// formulas compiled with the argument catalogue). Null, with an error text, when it cannot.
std::shared_ptr<ParameterMemory> installParameters(Device& device, const QString& fileName,
                                                   QString* error,
                                                   const QString& catalogue = QString());
// The same, for a test that needs no hold of the memory.
bool loadParameters(Device& device, const QString& fileName, QString* error,
                    const QString& catalogue = QString());

} // namespace devsim
