// Gives a library target whose folder has no source yet something to build.
