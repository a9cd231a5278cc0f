#!/usr/bin/python3
"""An instructor's account, end to end, from its creation to a forgotten password.

The same harness as live_session_e2e.py: a desktop of its own, the local service, the real program used through
the X server's pointer and keyboard, its fields typed into key by key. Create an account in the program and find
it signed in; sign out and in with it; edit the profile; change the password; sign out; the old password is
refused and the new one signs in; password recovery sends its request. After each step the service holds
what the program shows.

    accounts_e2e.py PROGRAM
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import live_session_e2e as harness  # noqa: E402
from live_session_e2e import Failure, wait_for  # noqa: E402

sys.path.insert(0, os.path.join(harness.ROOT, "localservice"))
from accounts import password_matches  # noqa: E402

EMAIL = "grace@kelo.local"
FIRST, LAST, EDITED_LAST = "Grace", "Hopper", "Brewster Hopper"
PASSWORD, NEW_PASSWORD = "first-pass-1", "second-pass-2"
INSTITUTION_SEARCH = "Bay"
CREATE = "TWCreateAccountWindow"
PROFILE = "TWProfileEditWindow"
PASSWORD_EDIT = "TWPasswordEditWindow"
RECOVERY = "TWPasswordRecoveryWindow"


def user(store):
    """The service's row of the new account: (password, first name, last name, institution), or None."""
    return store.one("SELECT password, first_name, last_name, institution_id FROM users WHERE email = ?", EMAIL)


def signed_in_as(program, name):
    wait_for(f"the dashboard of {name}", lambda: name in program.texts(name="accountButton"))


def sign_in(program, password):
    program.wait_visible("the sign-in window", name="TWLoginWindow")
    program.type("the e-mail field", EMAIL, replace=True, name="emailField", within="TWLoginWindow")
    program.type("the password field", password, replace=True, name="passwordField", within="TWLoginWindow")
    program.click("Sign In", name="signInButton")


def account_menu(program, item):
    program.click("the account button", name="accountButton")
    program.wait_visible("the account menu", **{"class": "QMenu"})
    program.choose("the account menu", item, **{"class": "QMenu"})


def sign_out(program):
    account_menu(program, "Sign Out")
    program.wait_visible("the sign-in window after signing out", name="TWLoginWindow")
    if program.widgets(name="accountButton"):
        raise Failure("the dashboard stays after signing out")


def create_account(program, store):
    program.click("Create Account", name="createAccountButton")
    program.wait_visible("the create-account window", name=CREATE)
    for field, value in (("firstNameField", FIRST), ("lastNameField", LAST), ("emailField", EMAIL),
                         ("passwordField", PASSWORD), ("confirmPasswordField", PASSWORD),
                         ("institutionField", INSTITUTION_SEARCH)):
        program.type(field, value, name=field, within=CREATE)
    # The institution is picked from what the search finds as one types.
    found = {"within": "institutionSearchListViewContainer", "class": "QTableWidget"}
    wait_for("the institution search's results",
             lambda: int(program.ask(cmd="property", property="rowCount", **found).get("value") or 0) > 0)
    program.click_cell("the first institution found", 0, **found)
    institution = wait_for("the picked institution in its field",
                           lambda: [t for t in program.texts(name="institutionField", within=CREATE)
                                    if t != INSTITUTION_SEARCH and INSTITUTION_SEARCH in t])[0]
    program.click("I agree", name="iAgreeCheckboxButton", within=CREATE)
    program.click("Create", name="createButton", within=CREATE)
    row = wait_for("the new account on the service", lambda: user(store))
    # The service keeps a hash of the password, never the password itself.
    if not password_matches(row[0], PASSWORD) or PASSWORD in row[0] or row[1:3] != (FIRST, LAST) or not row[3]:
        raise Failure(f"the service stored the account as {row}")
    signed_in_as(program, f"{FIRST} {LAST}")
    print(f"e2e: created {EMAIL} at {institution}; the service holds it and the program signed in with it",
          flush=True)


def edit_profile(program, store):
    account_menu(program, "My Profile")
    program.click("the profile's Edit button", name="editProfileButton")
    program.wait_visible("the profile editor", name=PROFILE)
    wait_for("the last name in the profile editor", lambda: LAST in program.texts(name="lastNameField", within=PROFILE))
    program.type("the last name", EDITED_LAST, replace=True, name="lastNameField", within=PROFILE)
    program.click("Save", name="saveButton", within=PROFILE)
    wait_for("the service to hold the new last name", lambda: user(store)[2] == EDITED_LAST)
    wait_for("the profile editor to close", lambda: not program.widgets(name=PROFILE))
    wait_for("the profile to show the new name",
             lambda: f"{FIRST} {EDITED_LAST}" in program.texts(name="instructorNameField"))
    print(f"e2e: the profile reads {FIRST} {EDITED_LAST}, as the service holds it", flush=True)


def change_password(program, store):
    program.click("the profile's Edit button", name="editProfileButton")
    program.click("Change Password...", name="editPasswordButton", within=PROFILE)
    program.wait_visible("the password editor", name=PASSWORD_EDIT)
    program.type("the old password", PASSWORD, name="password", within=PASSWORD_EDIT)
    program.type("the new password", NEW_PASSWORD, name="updatedPassword", within=PASSWORD_EDIT)
    program.type("the new password again", NEW_PASSWORD, name="confirmPassword", within=PASSWORD_EDIT)
    program.click("Change Password", name="changePasswordButton", within=PASSWORD_EDIT)
    wait_for("the service to hold the new password", lambda: password_matches(user(store)[0], NEW_PASSWORD))
    wait_for("the password editor to close", lambda: not program.widgets(name=PASSWORD_EDIT))
    program.click("the profile editor's Cancel", name="cancelButton", within=PROFILE)
    wait_for("the profile editor to close", lambda: not program.widgets(name=PROFILE))
    print("e2e: changed the password; the service holds the new one", flush=True)


def recover_password(program, store):
    before = store.one("SELECT COUNT(*) FROM password_resets WHERE email = ?", EMAIL)[0]
    program.click("Forgot password?", name="forgotPasswordHyperlink")
    program.wait_visible("the password recovery window", name=RECOVERY)
    program.type("the recovery e-mail", EMAIL, name="emailField", within=RECOVERY)
    program.click("Send", name="sendButton", within=RECOVERY)
    wait_for("the service to record the recovery request",
             lambda: store.one("SELECT COUNT(*) FROM password_resets WHERE email = ?", EMAIL)[0] == before + 1)
    program.wait_visible("the recovery window's word that the e-mail went", name="postSentView", within=RECOVERY)
    program.click("Close", name="closeButton", within=RECOVERY)
    wait_for("the recovery window to close", lambda: not program.widgets(name=RECOVERY))
    print(f"e2e: password recovery for {EMAIL} reached the service", flush=True)


def run(program_path, folder, log):
    with harness.program_run(program_path, folder, log, 0) as run:
        program, store = run.program, run.store

        create_account(program, store)
        sign_out(program)
        sign_in(program, PASSWORD)
        signed_in_as(program, f"{FIRST} {LAST}")
        print("e2e: signed out and in again with the new account", flush=True)

        edit_profile(program, store)
        change_password(program, store)
        sign_out(program)

        sign_in(program, PASSWORD)
        wait_for("the old password to be refused",
                 lambda: [t for t in program.texts(name="errorLabel", within="TWLoginWindow") if t])
        if program.widgets(name="accountButton"):
            raise Failure("the old password signed in")
        sign_in(program, NEW_PASSWORD)
        signed_in_as(program, f"{FIRST} {EDITED_LAST}")
        print("e2e: the old password is refused; the new one signs in", flush=True)

        sign_out(program)
        recover_password(program, store)


def main():
    return harness.main_of(run, "kelo-e2e-accounts-", __doc__)


if __name__ == "__main__":
    sys.exit(main())
