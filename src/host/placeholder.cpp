namespace jotbox {}
