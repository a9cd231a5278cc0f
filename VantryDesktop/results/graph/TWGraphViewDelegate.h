#pragma once
// What a graph view tells the object that follows clicks on its bars.

class TWGraphView;

class TWGraphViewDelegate {
public:
    virtual ~TWGraphViewDelegate() = default;

    // A bar was pressed and released with the mouse: the option at index.
    virtual void graphView(TWGraphView *view, int index) = 0;
};
