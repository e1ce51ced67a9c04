// Inside the GUI layer only: a widget that a window procedure may delete from inside one of the
// widget's own events (a label edit ending on Enter, a dialog destroyed by its own button). It
// counts the events it is in; deleted meanwhile, it is hidden at once and freed by the thread's
// pump as soon as none of its events runs any more. (Qt's deleteLater is not used: it waits for
// a Qt event loop to return, and our loop is not one, so the widget would never go.)
// Threading: user-interface thread only.
#pragma once

#include <functional>

class QEvent;
class QObject;

// Frees `object` once `busy` answers false (checked by FreeIdleWidgets); forgets it when
// something else deletes it first.
void DeleteWhenIdle(QObject* object, std::function<bool()> busy);
// Called by the thread's pump after each batch of events.
void FreeIdleWidgets();

template <class Base>
class SafeDelete : public Base {
public:
    using Base::Base;

    // Hides the widget and frees it now, or once the events it is in have returned.
    void DeleteSafely() {
        this->hide();
        if (depth_ > 0) {
            DeleteWhenIdle(this, [this] { return depth_ > 0; });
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
