// What a database tells each record set opened on it: how its transaction ended, and its own end.
#pragma once

class DatabaseObserver
{
public:
    // The transaction was rolled back (also a commit that failed and was undone): a record begun
    // is given up, and a record deleted in it is there again.
    virtual void rolledBack() = 0;
    // The transaction was committed: what it added and deleted stays.
    virtual void committed() = 0;
    // The connection was made anew (the old one dropped): every statement prepared on the old one
    // is gone; what was read is read again.
    virtual void connectionRenewed() = 0;
    // The database goes first: let go of everything of it, and never reach back into it.
    virtual void databaseClosing() = 0;

protected:
    ~DatabaseObserver() = default;
};
