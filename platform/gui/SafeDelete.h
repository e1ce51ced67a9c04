// Inside the GUI layer only: a widget that a window procedure may delete from inside one of the
// widget's own events (a label edit ending on Enter, a window destroyed by its click handler).
// It counts the events it is in and, when deleted meanwhile, is freed once they have returned.
// Threading: user-interface thread only.
#pragma once

class QEvent;

template <class Base>
class SafeDelete : public Base {
public:
    using Base::Base;

    // Hides the widget and frees it now, or after the events it is in have returned.
    void DeleteSafely() {
        this->hide();
        if (depth_ > 0) {
            this->deleteLater();
        } else {
            delete this;
        }
    }

protected:
    bool event(QEvent* e) override {
        ++depth_;
        const bool r = Base::event(e);
        --depth_;
        return r;
    }

private:
    int depth_ = 0;
};
