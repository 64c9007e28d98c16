#pragma once
// A window that is created at start but builds its widgets (controls,
// icons, pictures, texts) only before it is first shown, or when asked: the
// terminal creates all its windows before the main window's first paint,
// and most of them are never opened in a session. What a window's creation
// does to files and settings stays in its constructor.
//
// A window derives from BuiltOnFirstShow<its Qt base>, moves its widget
// building into BuildWindow(), and calls EnsureBuilt() from every public
// function that reaches its widgets before a showing.
class LazyWindow {
public:
    // Builds the widgets now, once; later calls do nothing.
    void EnsureBuilt() {
        if (built_) return;
        built_ = true;
        BuildWindow();
    }
    bool Built() const { return built_; }

protected:
    LazyWindow() = default;
    ~LazyWindow() = default;
    LazyWindow(const LazyWindow&) = delete;
    LazyWindow& operator=(const LazyWindow&) = delete;

    virtual void BuildWindow() = 0;

private:
    bool built_ = false;
};

// The Qt window class `Base` (QWidget, QMainWindow) that builds itself as it
// becomes visible for the first time, before it is laid out and sized.
template <class Base>
class BuiltOnFirstShow : public Base, public LazyWindow {
public:
    using Base::Base;

    void setVisible(bool visible) override {
        if (visible) EnsureBuilt();
        Base::setVisible(visible);
    }
};
