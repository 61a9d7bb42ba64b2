// The carrier of the form libraries' precompiled header (QtPch.h).
