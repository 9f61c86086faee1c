"""Median and spread of repeated measurements.

The spread is the interquartile range (the middle half of the runs), which a
single disturbed run does not move, unlike the standard deviation or the
range."""
import statistics
from dataclasses import dataclass


@dataclass
class Summary:
    median: float
    iqr: float
    n: int


def summarize(values):
    values = sorted(values)
    if len(values) == 1:
        return Summary(values[0], 0.0, 1)
    q1, _, q3 = statistics.quantiles(values, n=4, method="inclusive")
    return Summary(statistics.median(values), q3 - q1, len(values))
