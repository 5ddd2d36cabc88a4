#pragma once
// TQm_BASE: the hidden form that owns the panel font and, from its creation
// to the main window's close, the three register lists.
#include "bench/forms/bench_form.h"

#include <memory>

namespace qm::bench {

struct RegisterLists;

class TQm_BASE : public BenchForm {
    Q_OBJECT
public:
    TQm_BASE(BenchContext& context, BenchForms& forms, QWidget* parent = nullptr);
    ~TQm_BASE() override;

    // Creates the register lists: bit list, byte list, word list.
    void FormCreate() override;

    // Frees the register lists (bit, byte, word); the main window calls it
    // once every form that shows them is closed. Freeing twice is harmless.
    virtual void FreeRegisterLists();
    bool RegisterListsExist() const { return lists_ != nullptr; }
    // The lists; null before creation and after they were freed.
    RegisterLists* Lists() const { return lists_.get(); }

private:
    std::unique_ptr<RegisterLists> lists_;
};

} // namespace qm::bench
