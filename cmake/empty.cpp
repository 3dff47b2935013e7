// Keeps the core library non-empty whatever units exist.
