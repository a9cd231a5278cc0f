#pragma once
// Return and Enter press a window's default button, in every window of the program. A QDialog does it by
// itself; a plain window made a dialog by its flags draws its default button as one but lets the key go
// unheard. So the rule is the application's, not each form's: a Return that no control of the window took
// (a text view's new line, a focused button's own click, an open list's choice) reaches the window, and its
// shown, enabled default button is clicked, as a dialog does. A window added later is covered without a
// word of its own.

class TWDefaultButtonKey {
public:
    // Puts the rule on the running application; once, however often it is called.
    static void install();
};
