"""The pieces of bench/run: test files, process timing, the parts of the
table and its printing. Standard library only."""
